#include "launcher/install/extract.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/checked_sum.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "base/size_text.h"
#include "base/stream_copy.h"
#include "base/text.h"
#include "formats/client_layout.h"
#include "formats/zip_reader.h"
#include "launcher/install/install_meter.h"
#include "launcher/install/placed_files.h"
#include "launcher/install/space_margins.h"
#include "launcher/session/own_files.h"

namespace vdh {

namespace {

const char* const kNotOnDisk =
    "Não foi possível confirmar a gravação dos arquivos do client no disco. Verifique o disco e "
    "clique em Instalar client para concluir a instalação.";

const char* const kDamaged =
    "O arquivo do client está danificado e foi apagado. Clique em Instalar client para baixar de "
    "novo.";

std::string normalName(const std::string& name) {
  return replaceAll(name, "\\", "/");
}

// The leading folders of the first entry that is the client's executable, or
// nothing when the archive holds no client.
std::optional<std::string> findRootPrefix(const std::vector<zip::Entry>& entries,
                                          const std::string& rootKey) {
  for (const auto& e : entries) {
    std::string n = normalName(e.name);
    std::string lower = lowerText(n);
    if (lower.size() < rootKey.size()) continue;
    size_t cut = lower.size() - rootKey.size();
    if (lower.compare(cut, std::string::npos, rootKey) != 0) continue;
    if (cut == 0 || lower[cut - 1] == '/') return n.substr(0, n.size() - rootKey.size());
  }
  return std::nullopt;
}

uint64_t neededSpace(const std::vector<zip::Entry>& entries) {
  uint64_t sum = 0;
  for (const auto& e : entries) sum = addCapped(sum, e.size);
  return sum;
}

// The entries in the order they are written: the files by which a folder is
// known as a client (its executable and client ini) come last, so that an
// extraction cut short never leaves a folder that looks installed.
std::vector<const zip::Entry*> writingOrder(const std::vector<zip::Entry>& entries,
                                            const std::string& prefix, const std::string& sysDir) {
  const std::string base = lowerText(normalName(prefix + sysDir)) + "/";
  auto marks = [&base](const zip::Entry& e) {
    std::string n = lowerText(normalName(e.name));
    return n == base + kClientExecutable || n == base + kClientSettingsFile;
  };
  std::vector<const zip::Entry*> order;
  for (const auto& e : entries) {
    if (!marks(e)) order.push_back(&e);
  }
  for (const auto& e : entries) {
    if (marks(e)) order.push_back(&e);
  }
  return order;
}

bool isDamage(const Error& e) {
  return e.is(ErrorKind::Checksum) || e.is(ErrorKind::Format) || e.is(ErrorKind::UnexpectedEnd);
}

// The client-relative path of an entry below the root, or nothing when the
// entry lies outside the root or its name would leave the install folder.
std::optional<std::string> clientPath(const zip::Entry& e, const std::string& prefix,
                                      const std::string& lowerPrefix) {
  std::string n = normalName(e.name);
  if (lowerText(n).rfind(lowerPrefix, 0) != 0) return std::nullopt;
  return safeRel(std::string_view(n).substr(prefix.size()));
}

// Moves an entry unpacked ahead into place. False when there is none, or when
// the destination exists (extraction then overwrites it, or says why it
// cannot), or when the move fails: the entry is then extracted from the package.
bool moveStaged(const StagedEntries* staged, const zip::Entry& entry, const std::string& dest) {
  if (!staged) return false;
  auto from = staged->fileFor(entry);
  if (!from || exists(dest)) return false;
  if (!makeDirs(parentDir(dest)) || renameFile(*from, dest).failed()) return false;
  if (entry.mtimeNs) setFileTimeNs(dest, *entry.mtimeNs);
  return true;
}

Error checkSpace(const InstallContext& l, const std::string& installDir, uint64_t needed) {
  auto free = l.platform.desktop.freeSpace(installDir);
  if (!free || *free >= addCapped(needed, kFreeAfterExtraction)) return {};
  return Error::plain("Espaço insuficiente para instalar: são necessários cerca de " +
                      gb(asSize(needed)) + " livres e há " + gb(asSize(*free)) + ".");
}

}  // namespace

Error extrairArquivo(const CancelPtr& ctx, zip::Archive& archive, const zip::Entry& entry,
                     const std::string& dest, const std::function<void(int64_t)>& progress) {
  std::error_code ec;
  fs::create_directories(toPath(dest).parent_path(), ec);
  if (ec) return Error::plain(ec.message());
  auto opened = archive.openEntry(entry);
  if (!opened.ok()) return opened.error;
  auto& data = *opened.value;

  errno = 0;
  std::ofstream out(toPath(dest), std::ios::binary | std::ios::trunc);
  if (!out) return Error::plain(lastSystemError());
  Writer write = [&out](const char* p, size_t n) -> Error {
    errno = 0;
    out.write(p, static_cast<std::streamsize>(n));
    if (!out) return Error::plain(lastSystemError());
    return {};
  };
  auto copied = copyCtx(ctx, write, data.reader(), progress);
  errno = 0;
  out.close();
  Error closeError = out ? Error{} : Error::plain(lastSystemError());
  if (copied.error.failed() || closeError.failed()) {
    removeFile(dest);
    return copied.error.failed() ? copied.error : closeError;
  }
  if (entry.mtimeNs) setFileTimeNs(dest, *entry.mtimeNs);
  return {};
}

Error extrairClient(const InstallContext& l, const CancelPtr& ctx, const std::string& package,
                    const std::string& installDir, const StagedEntries* staged) {
  auto opened = zip::Archive::open(package);
  if (!opened.ok()) {
    removeFile(package);
    return Error::plain(kDamaged);
  }
  auto archive = std::move(opened.value);
  const auto& entries = archive->entries();

  auto prefix = findRootPrefix(entries, lowerText(l.settings.sysDir) + "/" + kClientExecutable);
  if (!prefix) {
    return Error::plain("O pacote do client está incompleto (não tem " +
                        replaceAll(l.settings.sysDir, "/", "\\") +
                        "\\q4.exe). Avise a equipe do servidor.");
  }
  uint64_t needed = neededSpace(entries);
  // Staged bytes already sit on the same disk.
  const uint64_t onDisk = staged ? std::min(staged->bytes, needed) : 0;
  if (auto e = checkSpace(l, installDir, needed - onDisk); e.failed()) return e;

  InstallMeter meter(l.platform.clock, l.timings, l.page, "instalando", asSize(needed));
  auto progress = [&meter](int64_t n) { meter.add(n); };
  std::string lowerPrefix = lowerText(*prefix);
  PlacedFiles placed(installDir);
  OwnFiles own = ownFilesOf(l.paths, l.platform.launcherCopyName, installDir);
  // The staging folder is the launcher's while it installs: an entry that
  // named it could overwrite a staged file before that file is moved.
  if (staged && !staged->folder.empty()) own.folders.push_back(staged->folder);
  for (const zip::Entry* next : writingOrder(entries, *prefix, l.settings.sysDir)) {
    const zip::Entry& entry = *next;
    auto rel = clientPath(entry, *prefix, lowerPrefix);
    if (!rel || namesOwnFile(own, joinPath(installDir, *rel))) continue;
    std::string dest = joinPath(installDir, *rel);
    if (entry.isDir) {
      makeDirs(dest);
      continue;
    }
    if (moveStaged(staged, entry, dest)) {
      meter.add(asSize(entry.size));
      placed.moved(dest);
      continue;
    }
    Error e = extrairArquivo(ctx, *archive, entry, dest, progress);
    if (e.ok()) {
      placed.wrote(dest);
      continue;
    }
    if (ctx->cancelled()) return Error::cancelled();
    if (isDamage(e)) {
      archive.reset();
      removeFile(package);
      return Error::plain("O arquivo " + *rel +
                          " veio corrompido no download. O pacote foi apagado: clique em "
                          "Instalar client para baixar de novo.");
    }
    return Error::plain("Não foi possível gravar " + *rel + " (" + e.text +
                        "). Verifique o espaço livre e se o jogo está fechado.");
  }
  if (!placed.flush()) return Error::plain(kNotOnDisk);
  return {};
}

}  // namespace vdh
