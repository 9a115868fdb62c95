#pragma once
// Blocks for large reads and writes, starting on a memory page.

#include <cstddef>
#include <memory>
#include <new>

namespace vdh {

// The system's copy between the file cache and a block that starts a few
// bytes past a page boundary runs several times slower on some processors
// (measured here: reading a GiB into a 1 MiB block 16 bytes past a page cost
// 0.4 s more in the kernel than into one on the boundary), and the heap hands
// out large blocks exactly there.
inline constexpr std::align_val_t kIoBlockAlign{4096};

struct IoBlockDelete {
  void operator()(char* p) const { ::operator delete[](p, kIoBlockAlign); }
};

using IoBlock = std::unique_ptr<char[], IoBlockDelete>;

// `n` bytes left uninitialised: the caller fills them before reading any.
inline IoBlock newIoBlock(size_t n) {
  return IoBlock(static_cast<char*>(::operator new[](n, kIoBlockAlign)));
}

}  // namespace vdh
