#include "launcher/install/install_task.h"

#include <fstream>
#include <random>

#include "base/detached_thread.h"
#include "base/durable.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "formats/launcher_data.h"
#include "formats/launcher_ini.h"
#include "formats/manifest.h"
#include "formats/resume_record.h"
#include "launcher/client/client_folder.h"
#include "launcher/client/install_folder_rules.h"
#include "launcher/install/launcher_copy.h"
#include "launcher/install/package_install.h"
#include "launcher/session/launcher_data_store.h"
#include "launcher/session/server_get.h"
#include "launcher/update/manifest_trust.h"
#include "launcher/update/update_run.h"

namespace vdh {

namespace {

FolderRules folderRulesOf(const Platform& p, const Settings& s) {
  FolderRules r;
  r.style = p.pathStyle;
  const Environment& env = p.env;
  r.env = [&env](const std::string& name) { return env.get(name); };
  r.pastaAntiga = [&s](const std::string& folder) {
    return exists(joinPath(folder, "system/q4.exe")) && !temClient(s, folder) &&
           !installUnfinished(folder);
  };
  return r;
}

// The package's file name: the last element of its server path, under the
// same rules as every client file, so that it stays inside the install folder
// (no drive-relative "C:x.zip", no stream "x.zip:s", no device "CON").
std::string packageFileName(const std::string& path) {
  return safeFileName(path).value_or("");
}

std::string randomSuffix() {
  static const char* const kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<int> pick(0, 35);
  std::string s;
  for (int i = 0; i < 12; ++i) s += kChars[pick(gen)];
  return s;
}

bool canWriteIn(const std::string& folder) {
  for (int tentativa = 0; tentativa < 10; ++tentativa) {
    std::string probe = joinPath(folder, ".teste-" + randomSuffix());
    if (exists(probe)) continue;
    {
      std::ofstream out(toPath(probe), std::ios::binary);
      if (!out) return false;
    }
    removeFile(probe);
    return true;
  }
  return false;
}

Result<ClientPkg> fetchPackageEntry(const InstallContext& l) {
  const char* const semServidor =
      "Não foi possível falar com o servidor. Verifique sua internet e tente de novo.";
  if (!l.http) return Result<ClientPkg>::failure(Error::plain(semServidor));
  auto body = fetchManifestBody(l.updateRun);
  if (!body.ok() || !body.value.complete) {
    return Result<ClientPkg>::failure(Error::plain(semServidor));
  }
  const Trust trust = authenticateManifest(l.updateRun, body.value);
  if (trust.verdict == Verdict::Unreachable || trust.verdict == Verdict::Incomplete) {
    return Result<ClientPkg>::failure(Error::plain(semServidor));
  }
  if (trust.verdict != Verdict::Accepted)
    return Result<ClientPkg>::failure(Error::plain(trust.message));
  auto m = decodeManifest(body.value.data);
  if (!m.ok() || !m.value.Client || m.value.Client->Path.empty() || m.value.Client->Size <= 0 ||
      packageFileName(m.value.Client->Path).empty() ||
      (signedReleases(l.trustedKeys) && m.value.Client->SHA256.empty())) {
    return Result<ClientPkg>::failure(
        Error::plain("O download do client ainda não está disponível. Tente de novo mais tarde."));
  }
  return Result<ClientPkg>::success(*m.value.Client);
}

Error prepareFolder(const InstallContext& l, const std::string& folder) {
  if (!makeDirs(folder)) {
    return Error::plain("Não foi possível criar a pasta " + folder +
                        ". Escolha outra pasta (ex.: " +
                        exampleFolder(folderRulesOf(l.platform, l.settings), "D:") + ").");
  }
  if (!canWriteIn(folder)) {
    return Error::plain("Sem permissão para gravar em " + folder + ". Escolha outra pasta.");
  }
  return {};
}

bool criarAtalho(const InstallContext& l, const std::string& folder) {
  std::string nome = l.platform.launcherCopyName;
  if (nome.empty()) nome = launcherFileName(l.platform.pathStyle);
  return l.platform.desktop.createShortcut(joinPath(folder, nome), folder);
}

// The client's files are on the disk by now (the extraction flushed them).
Error finishInstall(const InstallContext& l, const std::string& folder, const std::string& pacote) {
  // A copy that failed keeps the record: the folder stays an unfinished
  // install, and the next click installs from the package still here.
  if (Error e = copiarLauncherPara(l.platform, l.paths, l.settings, folder); e.failed()) return e;
  const bool atalho = criarAtalho(l, folder);
  // Until the record is gone a restart takes the folder for an unfinished
  // install and offers to continue it.
  removeFile(resumeRecordPath(pacote));
  syncFolder(folder);
  // Last of all the package: a crash before this finds it whole, checks its
  // hash and installs from it instead of downloading it again. One a crash
  // leaves behind once the record is gone is only checked the same way, if
  // an install into this folder ever starts again.
  removeFile(pacote);
  l.clientDir.set(resolvedClient(l.settings, l.paths.exeDir, l.dados));
  if (!temClient(l.settings, l.clientDir.get())) l.clientDir.set(folder);
  std::string msg = "Client instalado em " + folder + ".";
  if (atalho) {
    msg += " Criamos o atalho \"Q4 Vord Helm\" na Área de Trabalho.";
  }
  if (temClientAntigo(l.settings, l.paths.exeDir))
    msg += " O client antigo não é mais usado e pode ser apagado.";
  l.emit("onInstalled", msg, l.pageState());
  return {};
}

void runInstallTask(const InstallContext& l, const CancelPtr& ctx, const std::string& folder) {
  Error e = instalar(l, ctx, folder);
  l.work.end();
  ctx->cancel();
  if (e.ok()) {
    update(l.updateRun, false);
    return;
  }
  if (e.is(ErrorKind::Cancelled)) {
    l.emit("onInstallError",
           "Download pausado. O que já foi baixado fica guardado: clique em Instalar client "
           "para continuar de onde parou.");
  } else {
    l.emit("onInstallError", e.text);
  }
}

}  // namespace

CheckedFolder validarPasta(const Platform& p, const Settings& s, const std::string& typed) {
  return validarPastaCom(folderRulesOf(p, s), typed);
}

std::string instalarBotao(const InstallContext& l, const std::string& typed) {
  CheckedFolder v = validarPasta(l.platform, l.settings, typed);
  if (!v.message.empty()) return v.message;
  CancelPtr ctx = CancelContext::root();
  if (!l.work.tryBegin([ctx] { ctx->cancel(); })) return "Aguarde: o launcher já está trabalhando.";
  runDetached([l, ctx, folder = v.folder] { runInstallTask(l, ctx, folder); });
  return "";
}

void cancelarInstalacao(WorkGate& work) {
  work.cancelWork();
}

Error instalar(const InstallContext& l, const CancelPtr& ctx, const std::string& folder) {
  l.emit("onStage", "Consultando o client no servidor…");
  auto pkg = fetchPackageEntry(l);
  if (!pkg.ok()) return pkg.error;
  if (Error e = prepareFolder(l, folder); e.failed()) return e;

  l.dados.setClientFolder(folder);
  saveDados(l.dados, l.paths.dataDir);

  const std::string pacote = joinPath(folder, packageFileName(pkg.value.Path));
  if (Error e = downloadAndInstall(l, ctx, folder, pacote, pkg.value); e.failed()) return e;
  return finishInstall(l, folder, pacote);
}

void escolherPasta(const Platform& p, const Page& page) {
  void* owner = page.window() ? page.window()->nativeHandle() : nullptr;
  const PathStyle style = p.pathStyle;
  p.desktop.pickFolder(owner, [page, style](std::string chosen) {
    page.emit("onFolder", chosen.empty() ? std::string() : folderFromPicker(chosen, style));
  });
}

}  // namespace vdh
