#include "launcher/play/play.h"

#include <thread>

#include "base/detached_thread.h"
#include "base/files.h"
#include "formats/client_layout.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/play/language_packs.h"
#include "launcher/play/loading_screens.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

// The game keeps running on its own; the launcher only gives the player a
// moment to see that it started before its window goes away.
void agendarFechamento(Launcher& l) {
  WebView* w = l.w;
  if (!w) return;
  runDetached([w, delay = l.timings.closeAfterPlay] {
    std::this_thread::sleep_for(delay);
    w->dispatch([w] { w->terminate(); });
  });
}

std::string iniciarJogo(Launcher& l, const std::string& exe, const std::string& pasta) {
  auto r = l.platform.process.startGame(exe, pasta);
  if (r.ok) return "";
  if (!r.needsElevation) return "Não foi possível abrir o jogo: " + r.error;
  auto elevado = l.platform.process.startElevated(exe, pasta);
  if (elevado.ok) return "";
  return "Não foi possível abrir o jogo como administrador: " + elevado.error;
}

}  // namespace

std::string play(Launcher& l) {
  if (l.work.isWorking()) return "Aguarde a atualização terminar.";
  if (!clientOk(l))
    return "O client do Q4 Vord Helm não está instalado. Clique em Instalar client.";
  const std::string clientDir = l.clientDir();
  // Only files an update run checked against the server's list are started:
  // after a failed run some may be stale, missing or not the server's at all.
  if (!l.verification.covers(clientDir))
    return "O client do Q4 Vord Helm não foi verificado. Clique em Verificar arquivos.";
  std::string pasta = joinPath(clientDir, l.settings.sysDir);
  std::string exe = joinPath(pasta, kClientExecutable);
  l.flushes.drain();
  if (auto e = aplicarIdioma(l, idioma(l)); e.failed()) return e.text;
  sortearTela(l);
  if (auto falha = iniciarJogo(l, exe, pasta); !falha.empty()) return falha;
  agendarFechamento(l);
  return "";
}

}  // namespace vdh
