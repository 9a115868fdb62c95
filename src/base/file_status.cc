// One implementation per system in this file: the helpers of base/files.h need
// it, and base sits below the ports where other system calls live.
#include "base/file_status.h"

#include <utility>

#include "base/os_error_text.h"
#include "base/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vdh {

#ifdef _WIN32

namespace {

// FILETIME counts 100 ns steps from 1601-01-01; this many lie before 1970.
constexpr int64_t kUnixEpochSteps = 116444736000000000LL;

// Converts in two calls, the first only to learn the length. As the text's size is passed
// explicitly, `n` counts no terminator; the wstring brings its own for c_str(). Empty text gives 0
// and so an empty result.
std::wstring wide(const std::string& utf8) {
  const std::string text = repairedUtf8(utf8);
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Both status calls answer with these fields, each in its own structure.
Result<FileStatus> statusOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& ft) {
  FileStatus out;
  out.isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A folder keeps size 0, as in the POSIX branch, so callers see the same value on both systems.
  if (!out.isDir) {
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 5 give 4294967301.
    out.size = static_cast<int64_t>((static_cast<uint64_t>(sizeHigh) << 32) | sizeLow);
  }
  const auto steps =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // The epoch is subtracted before the multiplication: a present-day count from 1601 times 100
  // would overflow int64_t.
  out.mtimeNs = (steps - kUnixEpochSteps) * 100;
  return Result<FileStatus>::success(out);
}

}  // namespace

Result<FileStatus> readFileStatus(const std::string& utf8Path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(utf8Path).c_str(), GetFileExInfoStandard, &data)) {
    return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  }
  return statusOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                  data.ftLastWriteTime);
}

Result<FileStatus> readOpenFileStatus(OpenFileHandle file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  }
  return statusOf(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow,
                  info.ftLastWriteTime);
}

bool writeFileTime(const std::string& utf8Path, int64_t ns) {
  // Asks only for the right to change attributes and shares everything, so that other programs
  // holding the file open do not block the call. FILE_FLAG_BACKUP_SEMANTICS is what lets
  // CreateFileW open a folder too.
  HANDLE h = CreateFileW(wide(utf8Path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Rounded down to the 100 ns step, also before 1970.
  const int64_t steps = ns / 100 - (ns % 100 < 0 ? 1 : 0);
  // For ns = -50 the division gives 0 and the correction -1, so the file gets the step just before
  // 1970 and reads back as -100.
  const auto v = static_cast<uint64_t>(steps + kUnixEpochSteps);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  // The two null pointers leave the creation and access times as they are.
  const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
  CloseHandle(h);
  return ok;
}

// Opens nothing here: a missing folder shows up only as the failure of each read.
FolderStatusReader::FolderStatusReader(std::string utf8Folder) : folder_(std::move(utf8Folder)) {}

FolderStatusReader::~FolderStatusReader() = default;

std::string FolderStatusReader::pathOf(std::string_view name) const {
  return folder_ + "\\" + std::string(name);
}

Result<FileStatus> FolderStatusReader::read(std::string_view name) const {
  return readFileStatus(pathOf(name));
}

#else

namespace {

Result<FileStatus> statusOf(const struct stat& st) {
  FileStatus out;
  out.isDir = S_ISDIR(st.st_mode);
  out.size = out.isDir ? 0 : static_cast<int64_t>(st.st_size);
  // Holds before 1970 too, because tv_nsec counts forward from tv_sec: -1 s and 999999999 ns give
  // -1.
  out.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return Result<FileStatus>::success(out);
}

}  // namespace

Result<FileStatus> readFileStatus(const std::string& utf8Path) {
  struct stat st {};
  if (::stat(utf8Path.c_str(), &st) != 0) {
    return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  }
  return statusOf(st);
}

Result<FileStatus> readOpenFileStatus(OpenFileHandle file) {
  struct stat st {};
  if (::fstat(file, &st) != 0) return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  return statusOf(st);
}

// O_PATH: a folder the user may search but not list still gives its files'
// status, as a stat of their full paths would.
FolderStatusReader::FolderStatusReader(std::string utf8Folder)
    : folder_(std::move(utf8Folder)),
      fd_(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      openErr_(fd_ < 0 ? errno : 0) {}

FolderStatusReader::~FolderStatusReader() {
  // The descriptor is -1 when the constructor could not open the folder, and then there is nothing
  // to close.
  if (fd_ >= 0) ::close(fd_);
}

Result<FileStatus> FolderStatusReader::read(std::string_view name) const {
  if (fd_ < 0) {
    // Other calls may have changed errno since the constructor ran, so the saved cause is put back
    // for lastOsErrorText to report. Each read of an unopened folder fails with that same cause.
    errno = openErr_;
    return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  }
  struct stat st {};
  // The copy supplies the terminating zero that a string_view need not have. Flag 0 follows links,
  // as stat does in readFileStatus.
  if (::fstatat(fd_, std::string(name).c_str(), &st, 0) != 0) {
    return Result<FileStatus>::failure(Error::plain(lastOsErrorText()));
  }
  return statusOf(st);
}

bool writeFileTime(const std::string& utf8Path, int64_t ns) {
  int64_t sec = ns / 1000000000LL, rest = ns % 1000000000LL;
  // Division truncates towards zero, but the system wants nanoseconds from 0 to 999999999. For ns
  // = -1, sec 0 and rest -1 become sec -1 and rest 999999999.
  if (rest < 0) {
    rest += 1000000000LL;
    --sec;
  }
  // The first entry is the access time, which UTIME_OMIT leaves untouched; the second is the
  // modification time.
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(sec), static_cast<long>(rest)}};
  return ::utimensat(AT_FDCWD, utf8Path.c_str(), times, 0) == 0;
}

#endif

}  // namespace vdh
