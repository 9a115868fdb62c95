#include "launcher/update/file_download.h"

#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "base/files.h"
#include "base/gather_writer.h"
#include "base/path_rules.h"
#include "base/space_reserve.h"
#include "base/text.h"
#include "base/trickle_watch.h"
#include "launcher/session/download_rule.h"
#include "launcher/update/delta_download.h"
#include "launcher/update/side_files.h"
#include "ports/http.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr int kAttempts = 3;
// Bodies from this size on get their disk space set aside before the first
// write; for smaller ones the extra call costs more than it saves.
constexpr int64_t kReserveFrom = 4 << 20;

std::string say(std::string_view fmt, const std::string& path) {
  return replaceAll(std::string(fmt), "%s", path);
}

// Streams the body of a 200 answer into the side file and the digest.
class SideFileSink final : public HttpSink {
 public:
  enum class Failure { None, Open, Write, TooLong };

  // A body longer than `mostBytes`, when given, is refused as soon as it shows.
  SideFileSink(std::string destination, const DownloadProgress& progress,
               std::optional<int64_t> mostBytes, std::unique_ptr<Sha256> sha)
      : destination_(std::move(destination)),
        side_(sideFileOf(destination_)),
        progress_(progress),
        mostBytes_(mostBytes),
        sha_(std::move(sha)) {}

  // Cancels `attempt` when the body stalls or trickles.
  void watch(const TrickleRule& rule, CancelPtr attempt) {
    rule_ = rule;
    attempt_ = std::move(attempt);
  }

  bool onResponse(int status, const Headers& headers) override {
    status_ = status;
    if (status != 200) return false;
    answered_ = true;
    const auto length = declaredLength(headers);
    if (length && mostBytes_ && *length > *mostBytes_) {
      failure_ = Failure::TooLong;
      return false;
    }
    auto attempt = attempt_;
    watch_ = std::make_unique<TrickleWatch>(rule_, [attempt] { attempt->cancel(); });
    // A folder that cannot be made shows up as the side file failing to open.
    makeDirs(parentDir(destination_));
    // Unbuffered: the writer already hands it whole buffers, each one write.
    out_.rdbuf()->pubsetbuf(nullptr, 0);
    out_.open(toPath(side_), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!out_) {
      failure_ = Failure::Open;
      return false;
    }
    if (length && *length >= kReserveFrom) reserveSpace(side_, static_cast<uint64_t>(*length));
    writer_.emplace([this](const char* data, size_t k) { return writeSide(data, k); },
                    [this](const char* data, size_t k) { sha_->update(data, k); });
    return true;
  }

  bool onBody(const char* data, size_t n) override {
    if (n == 0) return true;
    if (mostBytes_ && static_cast<int64_t>(n) > *mostBytes_ - reported_) {
      failure_ = Failure::TooLong;
      return false;
    }
    if (writer_->add(data, n).failed()) {
      failure_ = Failure::Write;
      return false;
    }
    if (watch_) watch_->received(n);
    reported_ += static_cast<int64_t>(n);
    if (progress_) progress_(static_cast<int64_t>(n));
    return true;
  }

  void stopWatching() {
    if (watch_) watch_->stop();
  }

  // Writes what is still gathered, whatever ended the body, so that the side
  // file holds every byte received; a refused write is the attempt's failure.
  void flush() {
    if (!writer_ || failure_ != Failure::None) return;
    if (writer_->flush().failed()) failure_ = Failure::Write;
  }

  bool answered() const { return answered_; }
  int status() const { return status_; }
  Failure failure() const { return failure_; }
  const std::string& side() const { return side_; }

  // Closes and deletes the side file, taking back what was reported when asked.
  void discard(bool takeBack) {
    writer_.reset();
    out_.close();
    removeFile(side_);
    if (takeBack && reported_ != 0 && progress_) progress_(-reported_);
  }

  // After a refused write: what was reported but never reached the file.
  void takeBackUnwritten() {
    const int64_t unwritten = reported_ - static_cast<int64_t>(writer_->written());
    if (unwritten == 0 || !progress_) return;
    reported_ -= unwritten;
    progress_(-unwritten);
  }

  std::string finish() {
    writer_.reset();
    out_.close();
    return sha_->hexDigest();
  }

 private:
  // On the writer's own thread.
  Error writeSide(const char* data, size_t n) {
    out_.write(data, static_cast<std::streamsize>(n));
    if (!out_) return Error::plain(lastSystemError());
    return {};
  }

  std::string destination_;
  std::string side_;
  const DownloadProgress& progress_;
  const std::optional<int64_t> mostBytes_;
  TrickleRule rule_;
  CancelPtr attempt_;
  std::unique_ptr<TrickleWatch> watch_;
  std::fstream out_;
  std::unique_ptr<Sha256> sha_;
  std::optional<GatherWriter> writer_;  // after out_ and sha_, which it uses
  int64_t reported_ = 0;
  int status_ = 0;
  bool answered_ = false;
  Failure failure_ = Failure::None;
};

Error corrupted(const std::string& path) {
  return Error::plain(say("O arquivo %s chegou corrompido. Tente de novo.", path));
}

// The player can do nothing about a server that fails, but wait for it.
bool isServerFailure(int status) {
  return status >= 500 && status <= 599;
}

Error serverFailed(const std::string& path, int status) {
  return Error::plain(say("O servidor falhou ao enviar %s (erro " + std::to_string(status) +
                              "). Tente de novo mais tarde.",
                          path));
}

// Renaming over the destination replaces it in one step, so a failure leaves
// the old file where it was instead of deleting it first. Only an empty
// folder standing in the way is removed, as deleting it loses nothing. The
// data is not flushed first: recordPlaced leaves that to a thread of its own.
Error replaceWith(const std::string& side, const std::string& destination) {
  auto err = renameFile(side, destination);
  if (err.failed() && isDir(destination) && removeFile(destination))
    err = renameFile(side, destination);
  return err;
}

// Known at once; saved with the cache once the data is on the disk.
void recordPlaced(const UpdateContext& l, const std::string& key, const std::string& destination,
                  const std::string& sha256) {
  auto st = statFile(destination);
  if (!st.ok()) return;
  l.cache.storeUnflushed(key, CacheEntry{st.value.size, st.value.mtimeNs, lowerAscii(sha256)});
  l.flushes.add(key, destination);
}

// The side file, complete and checked, takes the destination's place.
Error placeSideFile(const UpdateContext& l, const std::string& path, const std::string& sha256,
                    const std::string& destination, const std::optional<std::string>& record) {
  const std::string side = sideFileOf(destination);
  if (replaceWith(side, destination).failed()) {
    removeFile(side);
    return Error::plain(
        say("Não foi possível substituir %s. Feche o jogo antes de atualizar.", path));
  }
  if (record) recordPlaced(l, *record, destination, sha256);
  return {};
}

// One patching attempt; `refused` tells that patching cannot work for this file.
Error patchOnce(const UpdateContext& l, const DeltaTarget& t, const std::string& path,
                const std::optional<std::string>& record, const DeltaProgress& progress,
                const CancelPtr& cancel, bool& refused) {
  switch (buildByDelta(l, t, progress, cancel)) {
    case DeltaOutcome::Built:
      return placeSideFile(l, path, t.sha256, t.destination, record);
    case DeltaOutcome::Refused:
      refused = true;
      return corrupted(path);
    case DeltaOutcome::Broken:
    case DeltaOutcome::Cancelled:
      break;
  }
  return Error::plain(say("A conexão caiu ao baixar %s. Tente de novo.", path));
}

}  // namespace

Error downloadOnce(const UpdateContext& l, const std::string& url, const std::string& path,
                   const std::string& sha256, const DownloadProgress& progress,
                   const std::string& destination, const std::optional<std::string>& record,
                   const CancelPtr& cancel, std::optional<int64_t> size) {
  auto failed = [&path] {
    return Error::plain(say("Falha ao baixar %s. Verifique sua internet e tente de novo.", path));
  };
  if (!l.http) return failed();

  // A child of the caller's context, so that cancelling the caller ends it too.
  CancelPtr attempt = cancel ? cancel->child() : CancelContext::root();
  SideFileSink sink(destination, progress, size, l.platform.createSha256());
  sink.watch(
      downloadRule(l.settings, l.timings, l.timings.downloadStall, downloadsAtOnce(l.settings)),
      attempt);
  HttpRequest request;
  request.url = url;
  request.bufferSize = kChunk;
  request.cancel = attempt;
  auto result = l.http->get(request, sink);
  sink.stopWatching();
  sink.flush();
  attempt->cancel();  // nothing waits on it any more

  switch (sink.failure()) {
    case SideFileSink::Failure::Open:
      return Error::plain(say(
          "Não foi possível gravar %s. Feche o jogo e verifique se a pasta não é somente leitura.",
          path));
    case SideFileSink::Failure::Write:
      sink.takeBackUnwritten();
      sink.discard(false);
      return Error::plain(say("Sem espaço ou sem permissão para gravar %s.", path));
    case SideFileSink::Failure::TooLong:
      sink.discard(true);
      return corrupted(path);
    case SideFileSink::Failure::None:
      break;
  }
  if (isServerFailure(sink.status())) return serverFailed(path, sink.status());
  if (!sink.answered()) return failed();
  if (result.outcome != HttpResult::Outcome::Complete) {
    sink.discard(true);
    return Error::plain(say("A conexão caiu ao baixar %s. Tente de novo.", path));
  }
  if (!sameDigest(sink.finish(), sha256)) {
    sink.discard(true);
    return corrupted(path);
  }
  return placeSideFile(l, path, sha256, destination, record);
}

Error download(const UpdateContext& l, const std::string& path, const std::string& sha256,
               const std::string& destination, const std::string& cacheKey,
               const DownloadProgress& progress, const CancelPtr& cancel,
               std::optional<int64_t> size, const std::optional<ChunksRef>& chunks,
               const DownloadProgress& spared) {
  const std::string url = l.settings.server + "/atualizacoes/" + escapePath(path);
  bool patching = size && deltaPossible(chunks, destination, destination);
  Error last;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (patching) {
      bool refused = false;
      const DeltaTarget target{url, sha256, *size, *chunks, destination, destination};
      last = patchOnce(l, target, path, cacheKey, {progress, spared}, cancel, refused);
      if (last.ok()) return {};
      // Patching is no use here: the whole file follows at once.
      if (refused && !(cancel && cancel->cancelled())) {
        patching = false;
        continue;
      }
    } else {
      last = downloadOnce(l, url, path, sha256, progress, destination, cacheKey, cancel, size);
    }
    if (last.ok()) return {};
    if (!cancel) {
      std::this_thread::sleep_for(l.timings.downloadRetryPause);
    } else if (cancel->waitFor(l.timings.downloadRetryPause)) {
      break;
    }
  }
  return last;
}

Error downloadOncePatching(const UpdateContext& l, const std::string& url, const std::string& path,
                           const std::string& sha256, int64_t size,
                           const std::optional<ChunksRef>& chunks, const std::string& older,
                           const std::string& destination) {
  if (deltaPossible(chunks, older, destination)) {
    bool refused = false;
    const DeltaTarget target{url, sha256, size, *chunks, older, destination};
    if (patchOnce(l, target, path, std::nullopt, {}, nullptr, refused).ok()) return {};
  }
  return downloadOnce(
      l, url, path, sha256, [](int64_t) {}, destination, std::nullopt);
}

}  // namespace vdh
