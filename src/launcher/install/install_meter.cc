/*
 * Counts the bytes of a phase and passes them to the page through a time gate; the calls that pass
 * it also leave the samples from which the speed is derived.
 */
#include "launcher/install/install_meter.h"

namespace vdh {

InstallMeter::InstallMeter(const Clock& clock, const Timings& timings, const Page& page,
                           std::string fase, int64_t total, int64_t feito)
    : feito(feito),
      total(total),
      clock_(clock),
      timings_(timings),
      page_(page),
      fase_(std::move(fase)) {}

void InstallMeter::add(int64_t n) {
  feito += n;
  auto now = clock_.monotonic();
  // The call that reaches the total passes even right after another event, so the page sees the
  // end.
  if (enviou_ && now - ultimoEnvio_ < timings_.meterGate && feito < total) return;
  enviou_ = true;
  ultimoEnvio_ = now;
  samples_.push_back({now, feito});
  // Two samples stay however old, so after a long stall the speed still spans the gap since the
  // previous event.
  while (samples_.size() > 2 && now - samples_.front().t > timings_.meterWindow) {
    samples_.pop_front();
  }
  const Sample& oldest = samples_.front();
  double speed = 0;
  if (now - oldest.t > timings_.meterSpeedMin) {
    std::chrono::duration<double> span = now - oldest.t;
    speed = static_cast<double>(feito - oldest.n) / span.count();
  }
  page_.emit("onInstall", fase_, feito, total, static_cast<int64_t>(speed));
}

}  // namespace vdh
