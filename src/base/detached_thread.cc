// Threads nobody waits for: started on the system directly on Windows, a
// detached std::thread elsewhere.
#include "base/detached_thread.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// windows.h first: process.h relies on its types.
#include <process.h>
#else
#include <thread>
#endif

namespace vdh {

#ifdef _WIN32

namespace {

unsigned __stdcall runWork(void* p) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(p));
  // As with std::thread: an exception nobody catches ends the program here,
  // not somewhere in the system's thread start.
  try {
    (*work)();
  } catch (...) {
    std::terminate();
  }
  return 0;
}

}  // namespace

void runDetached(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  // _beginthreadex rather than CreateThread: the C runtime sets itself up for the thread.
  const uintptr_t handle = _beginthreadex(nullptr, 0, runWork, owned, 0, nullptr);
  if (handle == 0) {
    const int error = errno;
    delete owned;
    throw std::system_error(error, std::generic_category(), "_beginthreadex");
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

#else

void runDetached(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

#endif

}  // namespace vdh
