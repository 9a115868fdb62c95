#pragma once
// Errors travel as values: the core never throws across its interfaces.
// A player-facing error carries the complete Portuguese sentence in `text`.

#include <string>
#include <utility>

namespace vdh {

enum class ErrorKind {
  None,
  Plain,          // ordinary failure, retryable where the caller retries
  Cancelled,      // the install's cancellation context was cancelled
  Fatal,          // a package-download failure that no retry can mend
  Checksum,       // archive reader: CRC-32 mismatch
  Format,         // archive reader: malformed archive or entry
  UnexpectedEnd,  // archive reader: data ended early
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  std::string text;

  static Error plain(std::string t) { return {ErrorKind::Plain, std::move(t)}; }
  static Error fatal(std::string t) { return {ErrorKind::Fatal, std::move(t)}; }
  static Error cancelled() { return {ErrorKind::Cancelled, "operação cancelada"}; }
  static Error of(ErrorKind k, std::string t) { return {k, std::move(t)}; }

  // Read as `if (e.failed())` / `if (e.ok())`; there is deliberately no
  // conversion to bool, whose sense would differ from the bool helpers beside it.
  bool ok() const { return kind == ErrorKind::None; }
  bool failed() const { return kind != ErrorKind::None; }
  bool is(ErrorKind k) const { return kind == k; }
};

template <class T>
struct Result {
  T value{};
  Error error;

  bool ok() const { return error.ok(); }
  bool failed() const { return error.failed(); }
  static Result success(T v) { return {std::move(v), {}}; }
  static Result failure(Error e) { return {T{}, std::move(e)}; }
};

}  // namespace vdh
