#include "launcher/install/package_download.h"

#include <fstream>
#include <memory>

#include "base/checked_sum.h"
#include "base/files.h"
#include "base/out_file.h"
#include "base/path_rules.h"
#include "base/size_text.h"
#include "base/stream_copy.h"
#include "base/text.h"
#include "base/url.h"
#include "formats/resume_record.h"
#include "launcher/install/install_meter.h"
#include "launcher/install/package_chunk.h"
#include "launcher/install/space_margins.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

constexpr int kMaxFalhas = 8;

int64_t tamanho(const std::string& path) {
  auto st = statFile(path);
  return st.ok() && !st.value.isDir ? st.value.size : 0;
}

// A record that names another package means the held bytes are not ours.
void checkResumeRecord(const std::string& registro, const std::string& parcial, int64_t size,
                       const std::string& hash) {
  auto text = readWholeFile(registro);
  auto meta = text.ok() ? decodeResumeRecord(text.value) : std::nullopt;
  if (!meta || meta->Size != size || meta->SHA256 != hash) removeFile(parcial);
}

void writeResumeRecord(const std::string& registro, int64_t size, const std::string& hash) {
  if (writeFileAtomic(registro, encodeResumeRecord({size, hash})).ok())
    setFileMode(registro, FileMode::Readable);
}

// A package already whole in the folder (an install cut short after its
// download) becomes the held bytes: its size alone vouches for nothing, so it
// is checked against the SHA-256 as they are, and discarded when it fails.
void adoptWholePackage(const std::string& package, const std::string& parcial, int64_t size) {
  if (size > 0 && tamanho(package) == size) renameFile(package, parcial);
}

// Windows names the volume by its drive; elsewhere the platform names the
// mount point, and "/" stands in when it cannot.
std::string volumeLabelOf(const InstallContext& l, const std::string& path) {
  if (l.platform.pathStyle == PathStyle::Windows) return windowsVolume(path);
  std::string v = l.platform.desktop.volumeName(path);
  return v.empty() ? "/" : v;
}

Error checkFreeSpace(const InstallContext& l, const std::string& pacote, const ClientPkg& pkg,
                     int64_t held) {
  auto livre = l.platform.desktop.freeSpace(parentDir(pacote));
  if (!livre) return {};
  const int64_t s = pkg.Size;
  const int64_t extraido = pkg.Unpacked > 0 ? pkg.Unpacked : addSizes(s, s / 5);
  const int64_t needed = addSizes(addSizes(extraido, s - held), kFreeAfterDownload);
  if (*livre >= static_cast<uint64_t>(needed)) return {};
  return Error::plain("Espaço insuficiente em " + volumeLabelOf(l, pacote) +
                      ": são necessários cerca de " + gb(needed) + " livres e há " +
                      gb(asSize(*livre)) + ". Libere espaço ou escolha outra pasta.");
}

Error checkHeldBytes(const InstallContext& l, const CancelPtr& ctx, const std::string& parcial,
                     int64_t held, Sha256& digest) {
  std::ifstream in(toPath(parcial), std::ios::binary);
  if (!in) return Error::plain("Não foi possível ler o download anterior. Tente de novo.");
  InstallMeter meter(l.platform.clock, l.timings, l.page, "conferindo", held);
  Reader src = [&in](char* buf, size_t cap) {
    ReadResult r;
    in.read(buf, static_cast<std::streamsize>(cap));
    r.n = static_cast<size_t>(in.gcount());
    if (in.eof()) {
      r.end = true;
    } else if (!in) {
      r.error = Error::plain(lastSystemError());
    }
    return r;
  };
  Writer dst = [&digest](const char* data, size_t n) {
    digest.update(data, n);
    return Error{};
  };
  return copyCtx(ctx, dst, src, [&meter](int64_t n) { meter.add(n); }).error;
}

std::string packageUrl(const InstallContext& l, const ClientPkg& pkg) {
  if (isWebAddress(pkg.URL, WebAddressRule::ExactScheme)) return pkg.URL;
  return l.settings.server + "/download/" + escapePath(pkg.Path);
}

Error downloadRemainingChunks(const InstallContext& l, const CancelPtr& ctx, const PackageChunk& t,
                              int64_t& held) {
  int falhas = 0;
  while (held < t.size) {
    ChunkResult r = baixarTrecho(l, ctx, t, held);
    if (r.error.ok()) continue;
    if (ctx->cancelled()) return Error::cancelled();
    if (r.error.is(ErrorKind::Fatal)) return Error::plain(r.error.text);
    falhas = r.written > 0 ? 1 : falhas + 1;
    if (falhas > kMaxFalhas) {
      return Error::plain(
          "A conexão caiu várias vezes. Clique em Instalar client para continuar de onde parou.");
    }
    auto wait = l.timings.packageBackoffStep * falhas;
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    l.emit("onStage", "A conexão caiu. Tentando de novo em " + std::to_string(secs) + " s…");
    if (ctx->waitFor(wait)) return Error::cancelled();
  }
  return {};
}

}  // namespace

std::string partialPackagePath(const std::string& package) {
  return package + ".part";
}

Error baixarClient(const InstallContext& l, const CancelPtr& ctx, const std::string& package,
                   const ClientPkg& pkg, PackageFollower* follower) {
  const std::string parcial = partialPackagePath(package);
  const std::string registro = resumeRecordPath(package);
  const std::string hash = lowerText(pkg.SHA256);
  const int64_t size = pkg.Size;

  // The follower hears of the held bytes only once they pass these checks:
  // nothing is staged from bytes dropped here.
  checkResumeRecord(registro, parcial, size, hash);
  writeResumeRecord(registro, size, hash);
  adoptWholePackage(package, parcial, size);

  int64_t held = tamanho(parcial);
  if (held > size) {
    removeFile(parcial);
    held = 0;
  }
  if (Error e = checkFreeSpace(l, package, pkg, held); e.failed()) return e;
  if (follower) follower->landed(held);

  std::unique_ptr<Sha256> digest;
  if (!hash.empty()) {
    digest = l.platform.createSha256();
    if (held > 0) {
      if (Error e = checkHeldBytes(l, ctx, parcial, held, *digest); e.failed()) return e;
    }
  }

  InstallMeter meter(l.platform.clock, l.timings, l.page, "baixando", size, held);
  PackageChunk t{packageUrl(l, pkg), parcial, size, digest.get(), &meter, follower};
  if (Error e = downloadRemainingChunks(l, ctx, t, held); e.failed()) return e;
  if (follower) follower->finish();

  if (digest && !sameDigest(digest->hexDigest(), hash)) {
    if (follower) follower->forget();
    removeFile(parcial);
    return Error::plain(
        "O client baixado chegou corrompido e foi descartado. Clique em Instalar client para "
        "baixar de novo.");
  }
  removeFile(package);
  // Not flushed first: the package only lives until the install is done, and
  // one that a power cut left damaged fails its SHA-256 when the next install
  // checks it, and comes again. Flushing a whole package cost about a second
  // per GiB.
  if (renameFile(parcial, package).failed()) {
    return Error::plain(
        "Não foi possível finalizar o download. Verifique se a pasta não está sendo usada.");
  }
  return {};
}

}  // namespace vdh
