#pragma once
// Puts the data of the client files a download has just placed on the disk,
// on a thread of its own: no download waits for the disk, and a file's entry
// reaches the saved hash cache only once its data is there.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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
  void run();

  HashCache& cache_;
  std::function<void()> save_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::pair<std::string, std::string>> waiting_;  // key, path
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;  // started by the first file
};

}  // namespace vdh
