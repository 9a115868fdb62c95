/*
 * Builds the report as plain text from the launcher's current state: one labelled line per fact, a
 * blank line, then the end of the log. An empty system name, an absent client folder or unknown
 * free space is replaced with a word, so its line still appears.
 */
#include "launcher/bridge/diagnostic_report.h"

#include "base/size_text.h"
#include "base/url.h"
#include "launcher/session/build_identity.h"
#include "launcher/session/launcher.h"
#include "launcher/session/launcher_log.h"

namespace vdh {

namespace {

std::string clientLine(const Launcher& l) {
  const std::string dir = l.clientDir();
  if (dir.empty()) return "Pasta do client: nenhuma";
  // No value means the free space is unknown, which differs from 0: a full disk is still printed
  // as a size.
  const auto free = l.platform().desktop.freeSpace(dir);
  return "Pasta do client: " + dir +
         " (livre: " + (free ? gb(static_cast<int64_t>(*free)) : std::string("desconhecido")) + ")";
}

}  // namespace

std::string diagnosticReport(const Launcher& l) {
  const Platform& p = l.platform();
  std::string text = "Diagnóstico do launcher Q4 Vordhelm\n";
  text += "Gerado em: " + logTimestamp(p.clock.wallNs()) + "\n";
  text += "Versão: " + launcherVersion() + "\n";
  text += "Sistema: " + (p.osName.empty() ? std::string("desconhecido") : p.osName) + "\n";
  text += "Servidor: " + addressForLog(l.settings().server) + "\n";
  text += "Assinatura: " + signingDescription(l.trustedKeys(), p.createSha256) + "\n";
  text += clientLine(l) + "\n";
  text += "\nÚltimas linhas do launcher.log:\n";
  for (const auto& line : l.log().lastLines(kReportLogLines)) text += line + "\n";
  return text;
}

}  // namespace vdh
