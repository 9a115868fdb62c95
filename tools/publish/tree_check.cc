/*
 * Checks a published tree, in a folder or on the web, against the manifest it serves. checkTree
 * picks the source; Checker fetches and decodes the manifest, checks its signature and expiry,
 * then fetches the listed files and compares size and SHA-256. Problems are collected as lines in
 * the report and the walk goes on, but a manifest that is missing or unreadable ends it at once,
 * since nothing else can be compared without it.
 */
#include "publish/tree_check.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "base/files.h"
#include "base/in_file.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/url.h"
#include "formats/manifest.h"
#include "formats/release_stamp.h"
#include "launcher/update/signature_check.h"
#include "ports/http.h"
#include "ports/platform.h"
#include "ports/sha256.h"

namespace vdh::publish {

namespace {

using namespace std::chrono_literals;

// The answers of api/ are read whole; a tree's own files only hashed.
constexpr size_t kMaxApiText = 16 << 20;

// Read found and fault together: not found means missing, found with a fault means there but
// unreadable. Only a found file without a fault has a size and hash fit to compare.
struct Fetched {
  bool found = false;
  std::string fault;  // why it could not be read; "" when it was
  int64_t size = 0;
  std::string sha256;
  std::string text;  // the first kMaxApiText bytes
};

// Takes a file's bytes as they come: counted, hashed, the start kept.
class Digest {
 public:
  Digest() : sha_(osPlatform().createSha256()) {}
  void add(const char* data, size_t n) {
    sha_->update(data, n);
    f.size += static_cast<int64_t>(n);
    // Size and hash cover the whole stream, while the kept text stops at 16 MiB: with 10 bytes of
    // room left, a larger chunk adds just its first 10.
    if (f.text.size() < kMaxApiText) f.text.append(data, std::min(n, kMaxApiText - f.text.size()));
  }
  Fetched finish() {
    f.sha256 = sha_->hexDigest();
    return f;
  }
  Fetched f;

 private:
  std::unique_ptr<Sha256> sha_;
};

class Source {
 public:
  virtual ~Source() = default;
  // `rel` is "/"-separated, each segment as a file name.
  virtual Fetched fetch(const std::string& rel) = 0;
};

class FolderSource : public Source {
 public:
  explicit FolderSource(std::string root) : root_(std::move(root)) {}
  Fetched fetch(const std::string& rel) override {
    Digest d;
    InFile in;
    if (!in.open(joinPath(root_, rel))) {
      // A failed open means missing only when the path does not exist; otherwise the open error
      // becomes the fault and the file counts as found.
      d.f.fault = exists(joinPath(root_, rel)) ? in.error() : "";
      d.f.found = !d.f.fault.empty();
      return d.f;
    }
    d.f.found = true;
    std::string buf(1 << 20, '\0');
    for (;;) {
      const int64_t n = in.read(buf.data(), buf.size());
      // After a read error the digest covers only part of the file; the fault is what keeps
      // callers from comparing it.
      if (n < 0) d.f.fault = in.error();
      if (n <= 0) break;
      d.add(buf.data(), static_cast<size_t>(n));
    }
    return d.finish();
  }

 private:
  std::string root_;
};

class WebSource : public Source, private HttpSink {
 public:
  explicit WebSource(std::string origin)
      : origin_(std::move(origin)), http_(osPlatform().createHttp({10s, 30s})) {}
  Fetched fetch(const std::string& rel) override {
    // One source serves many fetches, so the previous answer's bytes and status must be cleared
    // first.
    digest_ = Digest();
    status_ = 0;
    HttpRequest req;
    req.url = origin_ + "/" + escapePath(rel);
    HttpResult r = http_->get(req, *this);
    digest_.f.found = status_ == 200;
    // Tested before the outcome, because 404 alone means missing. Another status such as 500, or
    // no answer at all (status 0), is a fault on a file taken to be there.
    if (status_ == 404) return digest_.f;
    if (r.outcome != HttpResult::Outcome::Complete || status_ != 200) {
      digest_.f.found = true;
      digest_.f.fault = status_ ? "HTTP " + std::to_string(status_) : r.error;
      return digest_.f;
    }
    return digest_.finish();
  }

 private:
  bool onResponse(int status, const Headers&) override {
    status_ = status;
    return status == 200;
  }
  bool onBody(const char* data, size_t n) override {
    digest_.add(data, n);
    return true;
  }

  std::string origin_;
  std::unique_ptr<HttpClient> http_;
  Digest digest_;
  int status_ = 0;
};

// Turns data\a.dat into data/a.dat, the form that fetch expects.
std::string slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// The key lines of a release.pub or a file of trusted keys: blank lines and
// lines that start with # are skipped, as the launcher's build does.
std::vector<std::string> keyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts: it ends at the text's size, and at then moves
    // past it and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = trimSpace(text.substr(at, end - at));
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

class Checker {
 public:
  Checker(Source& source, const CheckOptions& o, CheckReport& report)
      : source_(source), o_(o), report_(report) {}

  void run() {
    Fetched m = source_.fetch("api/launcher");
    if (!m.found || !m.fault.empty()) {
      fault("api/launcher", m.found ? m.fault : "não existe");
      return;
    }
    auto manifest = decodeManifest(m.text);
    if (!manifest.ok()) return fault("api/launcher", "ilegível: " + manifest.error.text);
    // Gets the fetched text and not the decoded manifest, because the signature covers the exact
    // bytes.
    checkSignature(m.text);
    for (const auto& f : manifest.value.Files) file("atualizacoes/", f.Path, f.Size, f.SHA256);
    if (const auto& l = manifest.value.Launcher) file("launcher/", l->Path, l->Size, l->SHA256);
    // A package with a web address of its own is not looked up under download/.
    if (const auto& c = manifest.value.Client;
        c && !isWebAddress(c->URL, WebAddressRule::ExactScheme))
      file("download/", c->Path, c->Size, c->SHA256);
    // These two only have to exist and be readable; their content is not examined.
    for (const char* api : {"api/status", "api/config"}) {
      Fetched a = source_.fetch(api);
      if (!a.found || !a.fault.empty()) fault(api, a.found ? a.fault : "não existe");
    }
  }

 private:
  void fault(const std::string& where, const std::string& what) {
    report_.faults.push_back(where + ": " + what);
  }

  void file(const std::string& folder, const std::string& path, int64_t size,
            const std::string& sha256) {
    const std::string rel = folder + slashed(path);
    Fetched f = source_.fetch(rel);
    ++report_.checked;
    // The first mismatch returns, so a file adds at most one fault, and a wrong size is reported
    // without a word on the hash.
    if (!f.found) return fault(rel, "não existe");
    if (!f.fault.empty()) return fault(rel, f.fault);
    if (f.size != size) {
      return fault(
          rel, "tem " + std::to_string(f.size) + " bytes, o manifesto diz " + std::to_string(size));
    }
    if (!sameDigest(f.sha256, sha256)) return fault(rel, "o SHA-256 não confere com o manifesto");
  }

  void checkSignature(const std::string& manifest) {
    Fetched sig = source_.fetch("api/launcher.sig");
    if (!sig.found) {
      // An unsigned tree is noted in the report but is not a fault.
      report_.signature = "sem assinatura (api/launcher.sig não existe)";
      return;
    }
    if (!sig.fault.empty()) return fault("api/launcher.sig", sig.fault);
    auto stamp = readReleaseStamp(manifest);
    if (!stamp) return fault("api/launcher", "assinado, mas sem versão e validade legíveis");
    // The expiry second itself already counts as expired. The check carries on afterwards, so a
    // bad signature is reported as well.
    if (stamp->expires <= static_cast<int64_t>(std::time(nullptr))) {
      fault("api/launcher", "a assinatura venceu: publique de novo com --key");
    }
    report_.signature = "versão " + std::to_string(stamp->version);
    if (o_.keyFiles.empty()) {
      report_.signature += "; assinatura não conferida (passe --pub release.pub)";
      return;
    }
    // The lines of the given key files go into one list; a file that cannot be read ends the check
    // before the signature is verified.
    std::vector<std::string> keys;
    for (const auto& k : o_.keyFiles) {
      auto text = readWholeFile(k);
      if (!text.ok()) return fault(k, text.error.text);
      for (const auto& line : keyLines(text.value)) keys.push_back(line);
    }
    // The vdh:: prefix is needed: without it the name would find this class's own checkSignature.
    switch (vdh::checkSignature(osPlatform().verifyP256, keys, manifest, sig.text)) {
      case SignatureCheck::Valid:
        report_.signature += "; assinatura válida";
        break;
      case SignatureCheck::Malformed:
        fault("api/launcher.sig", "ilegível");
        break;
      case SignatureCheck::NotByTheseKeys:
        fault("api/launcher.sig", "não foi feita por nenhuma das chaves dadas");
        break;
    }
  }

  Source& source_;
  const CheckOptions& o_;
  CheckReport& report_;
};

}  // namespace

CheckReport checkTree(const CheckOptions& o) {
  CheckReport report;
  std::unique_ptr<Source> source;
  if (isWebAddress(o.tree, WebAddressRule::Requestable)) {
    // Trailing slashes go because fetch adds its own; keeping one would request "//api/launcher".
    std::string origin = o.tree;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    source = std::make_unique<WebSource>(origin);
  } else {
    source = std::make_unique<FolderSource>(o.tree);
  }
  Checker(*source, o, report).run();
  return report;
}

}  // namespace vdh::publish
