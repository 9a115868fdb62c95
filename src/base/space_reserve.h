#pragma once
// Setting disk space aside for a file about to be written, so that a large
// download lands in one piece and the file system need not find room for it
// at every write.

#include <cstdint>
#include <string>

namespace vdh {

// Asks for `bytes` of disk space for the file at `path` without changing its
// length, so that whoever reads the file's size still sees only what was
// written. Only a hint: a refusal (no room, a file system without it) changes
// nothing, and the writes that follow meet any real lack of space themselves.
// On Windows the space stays set aside while another handle keeps the file
// open, and what was never written is given back when the last one closes.
// True when the space was set aside.
bool reserveSpace(const std::string& path, uint64_t bytes);

}  // namespace vdh
