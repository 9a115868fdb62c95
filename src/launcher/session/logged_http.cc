#include "launcher/session/logged_http.h"

#include "base/url.h"

namespace vdh {

namespace {

class LoggedHttpClient final : public HttpClient {
 public:
  LoggedHttpClient(std::unique_ptr<HttpClient> inner, LauncherLog& log)
      : inner_(std::move(inner)), log_(log) {}

  HttpResult get(const HttpRequest& request, HttpSink& sink) override {
    HttpResult result = inner_->get(request, sink);
    // A cancel is the player's pause or a run ending; a sink that stopped a
    // good answer logs its own reason where it matters.
    if (result.outcome == HttpResult::Outcome::Failed) {
      log_.write("requisição falhou: " + addressForLog(request.url) + ": " +
                 (result.error.empty() ? "sem resposta" : result.error));
    } else if (result.status != 0 && (result.status < 200 || result.status > 299)) {
      log_.write("requisição falhou: " + addressForLog(request.url) + ": o servidor respondeu " +
                 std::to_string(result.status));
    }
    return result;
  }

 private:
  std::unique_ptr<HttpClient> inner_;
  LauncherLog& log_;
};

}  // namespace

std::unique_ptr<HttpClient> logFailedRequests(std::unique_ptr<HttpClient> inner, LauncherLog& log) {
  if (!inner) return inner;
  return std::make_unique<LoggedHttpClient>(std::move(inner), log);
}

}  // namespace vdh
