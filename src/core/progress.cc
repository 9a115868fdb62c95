/*
 * Meters an install phase and moves its bytes. copyCtx reports each block written to a callback,
 * which can pass it to Progresso::add; that updates the total done, limits the event rate and
 * derives the speed from a sliding window of samples.
 */
#include "core/progress.h"

#include <vector>

#include "core/launcher.h"

namespace vdh {

namespace {

std::chrono::steady_clock::time_point agora(const Launcher& l) {
  if (l.platform.clock) return l.platform.clock->monotonic();
  return std::chrono::steady_clock::now();
}

constexpr size_t kCopyBuffer = 1 << 20;
constexpr int64_t kGiB = int64_t{1} << 30;

}  // namespace

Progresso::Progresso(Launcher& l, std::string fase, int64_t total, int64_t feito)
    : feito(feito), total(total), l_(l), fase_(std::move(fase)) {}

void Progresso::add(int64_t n) {
  feito += n;
  auto now = agora(l_);
  // Reaching the total bypasses the gate, so the final state is sent. Skipped calls still count in
  // `feito` but leave no sample.
  if (enviou_ && now - ultimoEnvio_ < l_.timings.meterGate && feito < total) return;
  enviou_ = true;
  ultimoEnvio_ = now;
  amostras_.push_back({now, feito});
  // Two samples are kept even after a long stall, so there is still a span to measure.
  while (amostras_.size() > 2 && now - amostras_.front().t > l_.timings.meterWindow) {
    amostras_.pop_front();
  }
  const Amostra& oldest = amostras_.front();
  double speed = 0;
  // Too short a span would give a wild figure, so the speed stays 0 until then. Going from 10 MB
  // to 30 MB in 4 s gives 5 MB/s.
  if (now - oldest.t > l_.timings.meterSpeedMin) {
    std::chrono::duration<double> span = now - oldest.t;
    speed = static_cast<double>(feito - oldest.n) / span.count();
  }
  l_.emit("onInstall", fase_, feito, total, static_cast<int64_t>(speed));
}

CopyResult copyCtx(const CancelPtr& ctx, const Writer& dst, const Reader& src,
                   const std::function<void(int64_t)>& progress) {
  std::vector<char> buf(kCopyBuffer);
  CopyResult out;
  for (;;) {
    if (ctx && ctx->cancelled()) {
      out.error = Error::cancelled();
      return out;
    }
    ReadResult r = src(buf.data(), buf.size());
    // Data is written before the end or error is examined, since one read may carry both.
    if (r.n > 0) {
      if (Error e = dst(buf.data(), r.n)) {
        out.error = std::move(e);
        return out;
      }
      if (progress) progress(static_cast<int64_t>(r.n));
      out.copied += static_cast<int64_t>(r.n);
    }
    if (r.end) return out;
    if (r.error) {
      out.error = std::move(r.error);
      return out;
    }
  }
}

// Integer arithmetic instead of printf("%.1f"): the C runtimes differ in how
// they round an exact half, and the text must read the same on every build.
std::string gb(int64_t n) {
  if (n < kGiB) return std::to_string(n >> 20) + " MB";
  int64_t whole = n / kGiB;
  int64_t rest10 = (n % kGiB) * 10;  // below 2^34: no overflow
  int64_t tenths = whole * 10 + rest10 / kGiB;
  int64_t rem = rest10 % kGiB;
  // Exact halves go to the even tenth: 1.25 GiB gives 12 tenths and reads "1.2 GB", while 1.75 GiB
  // gives 17 and reads "1.8 GB".
  if (rem > kGiB / 2 || (rem == kGiB / 2 && tenths % 2 == 1)) ++tenths;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

}  // namespace vdh
