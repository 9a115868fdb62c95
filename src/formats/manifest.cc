#include "formats/manifest.h"

#include <sstream>

#include "base/json.h"
#include "base/json_depth.h"
#include "base/json_strict.h"

namespace vdh {

namespace {

// A member is unknown (ignored), read, or of the wrong type (the whole answer is refused).
enum class Member { Unknown, Read, WrongType };

Member outcome(bool ok) {
  return ok ? Member::Read : Member::WrongType;
}

template <class Record>
using FieldReader = Member (*)(const std::string& key, const Json& v, Record& out);

Member readRemoteField(const std::string& key, const Json& v, RemoteFile& f) {
  if (sameKey(key, "path")) return outcome(readString(v, f.Path));
  if (sameKey(key, "size")) return outcome(readInt64(v, f.Size));
  if (sameKey(key, "sha256")) return outcome(readString(v, f.SHA256));
  return Member::Unknown;
}

Member readClientField(const std::string& key, const Json& v, ClientPkg& c) {
  if (sameKey(key, "path")) return outcome(readString(v, c.Path));
  if (sameKey(key, "size")) return outcome(readInt64(v, c.Size));
  if (sameKey(key, "sha256")) return outcome(readString(v, c.SHA256));
  if (sameKey(key, "unpacked")) return outcome(readInt64(v, c.Unpacked));
  if (sameKey(key, "url")) return outcome(readString(v, c.URL));
  if (sameKey(key, "pagina")) return outcome(readString(v, c.Pagina));
  return Member::Unknown;
}

// null leaves the record untouched; anything but an object is refused.
template <class Record>
bool readRecord(const Json& v, Record& out, FieldReader<Record> field) {
  if (v.is_null()) return true;
  if (!v.is_object()) return false;
  for (const auto& [key, member] : v.items()) {
    if (field(key, member, out) == Member::WrongType) return false;
  }
  return true;
}

// "launcher" and "client": null or absent means none.
template <class Record>
bool readOptional(const Json& v, std::optional<Record>& out, FieldReader<Record> field) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!out) out.emplace();
  return readRecord(v, *out, field);
}

bool readFiles(const Json& v, std::vector<RemoteFile>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  std::vector<RemoteFile> files;
  files.reserve(v.size());
  for (const auto& entry : v) {
    RemoteFile f;
    if (!readRecord(entry, f, &readRemoteField)) return false;
    files.push_back(std::move(f));
  }
  out = std::move(files);
  return true;
}

bool readNews(const Json& v, std::vector<std::string>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  std::vector<std::string> news;
  for (const auto& entry : v)
    news.push_back(entry.dump(-1, ' ', false, Json::error_handler_t::replace));
  out = std::move(news);
  return true;
}

Member readManifestField(const std::string& key, const Json& v, Manifest& m) {
  if (sameKey(key, "files")) return outcome(readFiles(v, m.Files));
  if (sameKey(key, "launcher")) return outcome(readOptional(v, m.Launcher, &readRemoteField));
  if (sameKey(key, "news")) return outcome(readNews(v, m.News));
  if (sameKey(key, "client")) return outcome(readOptional(v, m.Client, &readClientField));
  return Member::Unknown;
}

}  // namespace

Result<Manifest> decodeManifest(const std::string& body) {
  auto unreadable = [] { return Result<Manifest>::failure(Error::plain("manifesto ilegível")); };
  if (!jsonNestingWithin(body)) return unreadable();
  Json doc;
  // Reading from a stream takes the first JSON value and leaves the rest of the body alone.
  std::istringstream in(body);
  try {
    in >> doc;
  } catch (const Json::exception&) {
    return unreadable();
  }
  Manifest m;
  if (!readRecord(doc, m, &readManifestField)) return unreadable();
  return Result<Manifest>::success(std::move(m));
}

}  // namespace vdh
