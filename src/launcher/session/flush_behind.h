#pragma once
// Puts the data of the client files a download has just placed on the disk,
// on a thread of its own: no download waits for the disk, and a file's entry
// reaches the saved hash cache only once its data is there.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/task_queue.h"
#include "launcher/session/hash_cache.h"

namespace vdh {

class FlushBehind {
 public:
  // `save` writes the cache; it runs whenever the files added so far are flushed.
  FlushBehind(HashCache& cache, std::function<void()> save);
  // Lets the file under way finish; those still waiting stay out of the saved cache.
  ~FlushBehind();
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;

  // `path` holds what `key`'s unflushed entry describes.
  void add(std::string key, std::string path);
  // Returns once every file added before is flushed and the cache saved. The
  // game starts only then: on Windows the handle that flushes a file would
  // refuse the game its own file.
  void drain();

 private:
  // Starts the thread, once; files are added from several downloads at once.
  void start();
  void flush(const std::string& key, const std::string& path);

  HashCache& cache_;
  std::function<void()> save_;
  TaskQueue waiting_;
  std::atomic<bool> started_{false};
  std::mutex startMu_;
  std::thread thread_;  // started by the first file
};

}  // namespace vdh
