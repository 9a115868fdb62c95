#include "launcher/install/package_chunk.h"

#include <memory>
#include <optional>

#include "base/files.h"
#include "base/gather_writer.h"
#include "base/out_file.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/trickle_watch.h"
#include "base/url.h"
#include "launcher/session/download_rule.h"
#include "ports/http.h"

namespace vdh {

namespace {

constexpr size_t kBuffer = 1 << 20;

const char* const kMudou =
    "O client no servidor mudou durante o download. Clique em Instalar client de novo.";
const char* const kSemEspaco =
    "Sem espaço em disco (ou sem permissão) para gravar o client. Libere espaço e clique em "
    "Instalar client para continuar.";

class ChunkSink final : public HttpSink {
 public:
  ChunkSink(const InstallContext& l, const CancelPtr& chunk, const PackageChunk& t, int64_t& held)
      : l_(l), chunk_(chunk), t_(t), held_(held) {}

  bool onResponse(int status, const Headers& headers) override {
    switch (status) {
      case 200:
        return whole(headers);
      case 206:
        return partial(headers);
      case 404:
        return fail(
            Error::fatal("O client não está disponível no servidor agora. Tente mais tarde."));
      case 416:
        return invalid();
      case 429:
      case 503:
        return fail(Error::plain("servidor de download ocupado"));
      default:
        return fail(Error::plain("o servidor respondeu " + std::to_string(status)));
    }
  }

  // Gathered into buffers that a writer thread writes while another hashes
  // them. The file stays a prefix of the package and trails what arrived only
  // while the disk is busy: a connection that goes quiet has its bytes in the
  // file, a pause writes the rest before the chunk ends, and a kill loses at
  // most what was still gathered, which the next start downloads again.
  bool onBody(const char* data, size_t n) override {
    if (n == 0) return true;
    if (timer_) timer_->received(n);
    if (held_ + static_cast<int64_t>(n) > t_.size) return fail(Error::fatal(kMudou));
    if (writer_->add(data, n).failed()) return fail(Error::fatal(kSemEspaco));
    held_ += static_cast<int64_t>(n);
    t_.meter->add(static_cast<int64_t>(n));
    written_ += static_cast<int64_t>(n);
    return true;
  }

  // Stops the watchdog, writes what is gathered and closes the file, in that
  // order, on every way out.
  void finish() {
    if (timer_) timer_->stop();
    if (writer_ && writer_->flush().failed() && error_.ok()) error_ = Error::fatal(kSemEspaco);
    writer_.reset();
    file_.close();
  }

  const Error& error() const { return error_; }
  int64_t written() const { return written_; }

 private:
  bool whole(const Headers& headers) {
    if (auto len = declaredLength(headers); len && *len != t_.size) {
      return fail(Error::fatal(kMudou));
    }
    // The server ignored the Range header: what it sends starts at byte 0.
    OutFile::Mode mode = OutFile::Mode::Append;
    if (held_ > 0) {
      forgetHeld();
      mode = OutFile::Mode::Truncate;
    }
    return openPartial(mode);
  }

  bool partial(const Headers& headers) {
    const std::string expected = "bytes " + std::to_string(held_) + "-";
    if (headerValue(headers, "Content-Range").rfind(expected, 0) != 0) {
      return fail(Error::plain("resposta parcial inesperada"));
    }
    return openPartial(OutFile::Mode::Append);
  }

  bool invalid() {
    forgetHeld();
    removeFile(t_.partial);
    return fail(Error::plain("download anterior inválido"));
  }

  // Before the held bytes are cut or removed: the follower lets the file go first.
  void forgetHeld() {
    if (t_.follower) t_.follower->forget();
    t_.meter->feito -= held_;
    held_ = 0;
    if (t_.digest) t_.digest->reset();
  }

  bool openPartial(OutFile::Mode mode) {
    if (!file_.open(t_.partial, mode)) {
      return fail(Error::fatal(
          "Não foi possível gravar o download. Verifique o espaço livre e a permissão da pasta."));
    }
    const int64_t base = held_;
    writer_.emplace([this, base](const char* data, size_t n) { return writeHeld(base, data, n); },
                    [this](const char* data, size_t n) {
                      if (t_.digest) t_.digest->update(data, n);
                    },
                    GatherSizes{.eager = true});
    auto chunk = chunk_;
    timer_ = std::make_unique<TrickleWatch>(
        downloadRule(l_.settings, l_.timings, l_.timings.packageStall, 1),
        [chunk] { chunk->cancel(); });
    return true;
  }

  // On the writer's thread: the file then holds `base` plus every byte it wrote.
  Error writeHeld(int64_t base, const char* data, size_t n) {
    if (!file_.write(data, n)) return Error::plain(kSemEspaco);
    landed_ += static_cast<int64_t>(n);
    if (t_.follower) t_.follower->landed(base + landed_);
    return {};
  }

  bool fail(Error e) {
    error_ = std::move(e);
    return false;
  }

  const InstallContext& l_;
  CancelPtr chunk_;
  const PackageChunk& t_;
  int64_t& held_;
  OutFile file_;
  int64_t landed_ = 0;                  // the writer thread's own
  std::optional<GatherWriter> writer_;  // after file_ and landed_, which it uses
  std::unique_ptr<TrickleWatch> timer_;
  Error error_;
  int64_t written_ = 0;
};

}  // namespace

ChunkResult baixarTrecho(const InstallContext& l, const CancelPtr& ctx, const PackageChunk& t,
                         int64_t& held) {
  CancelPtr chunk = ctx->child();
  if (!isWebAddress(t.url, WebAddressRule::Requestable)) {
    chunk->cancel();
    return {0, Error::fatal("Endereço do servidor inválido no launcher.ini.")};
  }
  HttpRequest req;
  req.url = t.url;
  if (held > 0) req.headers.push_back({"Range", "bytes=" + std::to_string(held) + "-"});
  req.bufferSize = kBuffer;
  req.cancel = chunk;

  ChunkSink sink(l, chunk, t, held);
  HttpResult r = l.http->get(req, sink);
  sink.finish();
  chunk->cancel();  // releases the child: nothing listens any more

  ChunkResult out{sink.written(), {}};
  if (sink.error().failed()) {
    out.error = sink.error();
  } else if (r.outcome == HttpResult::Outcome::Complete) {
    if (held < t.size) out.error = Error::plain("conexão terminou antes do fim");
  } else {
    out.error = Error::plain(r.error.empty() ? "falha na conexão" : r.error);
  }
  return out;
}

}  // namespace vdh
