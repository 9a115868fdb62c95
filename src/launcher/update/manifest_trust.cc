#include "launcher/update/manifest_trust.h"

#include "formats/release_stamp.h"
#include "launcher/session/launcher.h"
#include "launcher/update/accepted_version.h"
#include "launcher/update/signature_check.h"

namespace vdh {

namespace {

// A signature file is under a hundred bytes: anything longer is not read to its end.
constexpr size_t kMaxSignatureBytes = 4096;

const char* const kNotAuthentic =
    "A lista de atualizações do servidor não tem a assinatura da equipe do Q4 Vordhelm e foi "
    "recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se continuar, "
    "avise a equipe do servidor.";
const char* const kStale =
    "A lista de atualizações do servidor está vencida ou é mais antiga que a que você já recebeu "
    "e foi recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se "
    "continuar, avise a equipe do servidor.";

class CappedBody final : public HttpSink {
 public:
  bool onResponse(int status, const Headers&) override {
    status_ = status;
    return status == 200;
  }
  bool onBody(const char* data, size_t n) override {
    data_.append(data, n);
    tooLong_ = data_.size() > kMaxSignatureBytes;
    return !tooLong_;
  }
  int status() const { return status_; }
  bool tooLong() const { return tooLong_; }
  const std::string& data() const { return data_; }

 private:
  int status_ = 0;
  bool tooLong_ = false;
  std::string data_;
};

int64_t nowSeconds(const Launcher& l) {
  return l.platform.clock.wallNs() / 1000000000;
}

Trust refuse(Verdict v) {
  return {v, v == Verdict::Stale ? kStale : v == Verdict::NotAuthentic ? kNotAuthentic : ""};
}

}  // namespace

bool signedReleases(const Launcher& l) {
  return !l.trustedKeys.empty();
}

Trust authenticateManifest(Launcher& l, const HttpBody& manifest) {
  if (!signedReleases(l)) return {};
  if (!manifest.complete) return refuse(Verdict::Incomplete);
  if (!l.http) return refuse(Verdict::Unreachable);

  HttpRequest request;
  request.url = l.settings.server + "/api/launcher.sig";
  request.totalLimit = l.timings.manifestLimit;
  CappedBody sig;
  HttpResult result = l.http->get(request, sig);
  if (sig.status() == 0) return refuse(Verdict::Unreachable);
  if (sig.status() != 200 || sig.tooLong()) return refuse(Verdict::NotAuthentic);
  if (result.outcome != HttpResult::Outcome::Complete) return refuse(Verdict::Incomplete);
  if (checkSignature(l.trustedKeys, manifest.data, sig.data()) != SignatureCheck::Valid) {
    return refuse(Verdict::NotAuthentic);
  }

  auto stamp = readReleaseStamp(manifest.data);
  if (!stamp) return refuse(Verdict::NotAuthentic);
  const int64_t newest = acceptedVersion(l.dataDir);
  if (stamp->version < newest || stamp->expires <= nowSeconds(l)) return refuse(Verdict::Stale);
  if (stamp->version > newest) recordAcceptedVersion(l.dataDir, stamp->version);
  return {};
}

}  // namespace vdh
