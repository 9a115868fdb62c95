#pragma once
// Starts work on a thread of its own that nobody waits for.
//
// On Windows the threads of std::thread come from MinGW's winpthreads, where
// detaching a thread that may already have ended races with that thread's own
// exit: a later thread can then be handed the start record of another, and run
// its work a second time or crash on an empty one. A launcher that starts a
// short-lived thread per connection and per status request met that race in a
// few starts out of a hundred. There, these threads are started on the system
// directly and never go through a detach.

#include <functional>

namespace vdh {

// Throws std::system_error when no thread can be started, as std::thread does.
void runDetached(std::function<void()> work);

}  // namespace vdh
