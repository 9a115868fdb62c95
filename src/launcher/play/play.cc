#include "launcher/play/play.h"

#include <thread>

#include "base/detached_thread.h"
#include "base/files.h"
#include "formats/client_layout.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/play/language_packs.h"
#include "launcher/play/loading_screens.h"

namespace vdh {

namespace {

// The game keeps running on its own; the launcher only gives the player a
// moment to see that it started before its window goes away.
void scheduleClose(const PlayContext& l) {
  if (!l.page.window()) return;
  runDetached([page = l.page, delay = l.timings.closeAfterPlay] {
    std::this_thread::sleep_for(delay);
    page.closeWindow();
  });
}

std::string startGameProcess(const PlayContext& l, const std::string& exe,
                             const std::string& pasta) {
  auto r = l.platform.process.startGame(exe, pasta);
  if (r.ok) return "";
  if (!r.needsElevation) return "Não foi possível abrir o jogo: " + r.error;
  auto elevado = l.platform.process.startElevated(exe, pasta);
  if (elevado.ok) return "";
  return "Não foi possível abrir o jogo como administrador: " + elevado.error;
}

}  // namespace

std::string play(const PlayContext& l) {
  if (l.work.isWorking()) return "Aguarde a atualização terminar.";
  if (!temClient(l.settings, l.clientDir.get()))
    return "O client do Q4 Vord Helm não está instalado. Clique em Instalar client.";
  const std::string clientDir = l.clientDir.get();
  // Only files an update run checked against the server's list are started:
  // after a failed run some may be stale, missing or not the server's at all.
  if (!l.verification.covers(clientDir))
    return "O client do Q4 Vord Helm não foi verificado. Clique em Verificar arquivos.";
  std::string pasta = joinPath(clientDir, l.settings.sysDir);
  std::string exe = joinPath(pasta, kClientExecutable);
  l.flushes.drain();
  if (auto e = aplicarIdioma(l, idioma(l.dados)); e.failed()) return e.text;
  sortearTela(l.settings, clientDir, l.platform.clock);
  l.log.write("jogar: " + exe + " (na pasta " + pasta + ")");
  if (auto falha = startGameProcess(l, exe, pasta); !falha.empty()) return falha;
  scheduleClose(l);
  return "";
}

}  // namespace vdh
