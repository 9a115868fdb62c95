/*
 * Events with a name known here become a log line first; then every event goes on to the page
 * unchanged, if there is one. The last install phase is kept under mu_ between events, so repeats
 * stay out of the log.
 */
#include "launcher/session/logged_events.h"

namespace vdh {

namespace {

std::string textArg(const Json& args, size_t i) {
  return i < args.size() && args[i].is_string() ? args[i].get<std::string>() : std::string();
}

// A missing or non-boolean argument counts as false, so such an onDone is logged as a failure.
bool boolArg(const Json& args, size_t i) {
  return i < args.size() && args[i].is_boolean() && args[i].get<bool>();
}

}  // namespace

void LoggedEvents::emit(const std::string& name, const Json& args) {
  logEvent(name, args);
  if (page_) page_->emit(name, args);
}

void LoggedEvents::logEvent(const std::string& name, const Json& args) {
  if (name == "onStage") {
    log_.write("etapa: " + textArg(args, 0));
  } else if (name == "onDone") {
    log_.write((boolArg(args, 0) ? "concluído: " : "falhou: ") + textArg(args, 1));
  } else if (name == "onNeedClient") {
    log_.write("sem client: oferta de instalação");
  } else if (name == "onInstall") {
    const std::string phase = textArg(args, 0);
    std::lock_guard lock(mu_);
    if (phase == installPhase_) return;
    installPhase_ = phase;
    log_.write("instalação: " + phase);
  } else if (name == "onInstallError") {
    log_.write("instalação falhou: " + textArg(args, 0));
    std::lock_guard lock(mu_);
    // Lets the next install log its first phase even if this one stopped in the same phase.
    installPhase_.clear();
  } else if (name == "onInstalled") {
    log_.write("instalação concluída: " + textArg(args, 0));
    std::lock_guard lock(mu_);
    installPhase_.clear();
  }
}

}  // namespace vdh
