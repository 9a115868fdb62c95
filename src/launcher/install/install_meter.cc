#include "launcher/install/install_meter.h"

#include "launcher/session/launcher.h"

namespace vdh {

namespace {

std::chrono::steady_clock::time_point agora(const Launcher& l) {
  return l.platform.clock.monotonic();
}

}  // namespace

InstallMeter::InstallMeter(Launcher& l, std::string fase, int64_t total, int64_t feito)
    : feito(feito), total(total), l_(l), fase_(std::move(fase)) {}

void InstallMeter::add(int64_t n) {
  feito += n;
  auto now = agora(l_);
  if (enviou_ && now - ultimoEnvio_ < l_.timings.meterGate && feito < total) return;
  enviou_ = true;
  ultimoEnvio_ = now;
  amostras_.push_back({now, feito});
  while (amostras_.size() > 2 && now - amostras_.front().t > l_.timings.meterWindow) {
    amostras_.pop_front();
  }
  const Amostra& oldest = amostras_.front();
  double speed = 0;
  if (now - oldest.t > l_.timings.meterSpeedMin) {
    std::chrono::duration<double> span = now - oldest.t;
    speed = static_cast<double>(feito - oldest.n) / span.count();
  }
  l_.emit("onInstall", fase_, feito, total, static_cast<int64_t>(speed));
}

}  // namespace vdh
