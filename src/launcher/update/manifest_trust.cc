#include "launcher/update/manifest_trust.h"

#include <algorithm>

#include "formats/http_date.h"
#include "formats/release_stamp.h"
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

// For a manifest that this computer's clock takes for expired while the
// server's clock, as its answer's "Date" tells it, does not.
std::string clockAheadMessage(int64_t clock, int64_t server) {
  return "A data deste computador (" + dayText(clock) +
         ") está adiantada em relação à do servidor (" + dayText(server) +
         "), e por isso a lista de atualizações parece vencida. Nada foi baixado nem alterado. "
         "Acerte a data e a hora do computador e tente de novo.";
}

class CappedBody final : public HttpSink {
 public:
  bool onResponse(int status, const Headers& headers) override {
    status_ = status;
    serverTime_ = parseHttpDate(headerValue(headers, "Date"));
    return status == 200;
  }
  bool onBody(const char* data, size_t n) override {
    data_.append(data, n);
    tooLong_ = data_.size() > kMaxSignatureBytes;
    return !tooLong_;
  }
  int status() const { return status_; }
  bool tooLong() const { return tooLong_; }
  std::optional<int64_t> serverTime() const { return serverTime_; }
  const std::string& data() const { return data_; }

 private:
  int status_ = 0;
  bool tooLong_ = false;
  std::optional<int64_t> serverTime_;
  std::string data_;
};

int64_t nowSeconds(const UpdateContext& l) {
  return l.platform.clock.wallNs() / 1000000000;
}

Trust refuse(Verdict v) {
  return {v, v == Verdict::Stale ? kStale : v == Verdict::NotAuthentic ? kNotAuthentic : ""};
}

}  // namespace

bool signedReleases(const std::vector<std::string>& trustedKeys) {
  return !trustedKeys.empty();
}

Result<HttpBody> fetchManifestBody(const UpdateContext& l) {
  return httpGet(*l.http, l.settings.server + "/api/launcher", l.timings.manifestLimit,
                 l.limits.manifestBytes);
}

Trust authenticateManifest(const UpdateContext& l, const HttpBody& manifest) {
  if (!signedReleases(l.trustedKeys)) return {};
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
  if (checkSignature(l.platform.verifyP256, l.trustedKeys, manifest.data, sig.data()) !=
      SignatureCheck::Valid) {
    return refuse(Verdict::NotAuthentic);
  }

  auto stamp = readReleaseStamp(manifest.data);
  if (!stamp) return refuse(Verdict::NotAuthentic);
  const AcceptedRelease seen = acceptedRelease(l.cache, l.paths.dataDir);
  if (stamp->version < seen.version) return refuse(Verdict::Stale);
  // Time has reached at least the newest signed time seen: a clock set back
  // does not revive an expired manifest.
  const int64_t clock = nowSeconds(l);
  if (stamp->expires <= std::max(clock, seen.signedTime)) {
    // Expired by this computer's clock alone, while the server's says it is
    // not: the clock is the likely cause, and the player can fix it.
    const auto server = sig.serverTime();
    if (stamp->expires > seen.signedTime && server && *server < stamp->expires) {
      return {Verdict::Stale, clockAheadMessage(clock, *server)};
    }
    return refuse(Verdict::Stale);
  }
  recordAcceptedRelease(l.cache, l.paths.dataDir, {stamp->version, signedTime(*stamp)});
  return {};
}

}  // namespace vdh
