#pragma once
// Forcing what was written to the disk itself. A rename that publishes a file
// is durable only when the file's data reached the disk before it and (on
// POSIX) the folder's entry after it; otherwise a power cut can bring the new
// name back with empty or partial content.

#include <string>

namespace vdh {

// Flushes the content of the file at `path`; false when it cannot be opened or flushed.
bool syncFile(const std::string& path);
// Flushes the folder's entries (POSIX). Windows keeps folder entries in the
// file system's journal and offers no such call: there it does nothing.
bool syncFolder(const std::string& path);
// Starts writing the file's data to the disk and returns without waiting for
// it, so that a later syncFile finds little left to write. Linux only: the
// other systems offer no such call, and there it does nothing.
void startWriteback(const std::string& path);

}  // namespace vdh
