/*
 * Decodes the manifest from a stream of JSON events. ManifestReader keeps a stack of the
 * containers it is inside; its top decides which handler gets the next value, and the last key
 * seen decides which field that value fills. Files and news gather in working lists that move into
 * the manifest when their array closes, while launcher and client are filled in place. News
 * entries have no fixed shape, so NewsEntry rebuilds each as a small JSON tree and turns it back
 * into text. A handler that returns false refuses the document.
 */
#include "formats/manifest.h"

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/json_depth.h"
#include "base/json_events.h"
#include "base/json_strict.h"

namespace vdh {

namespace {

using Kind = JsonEventReader::Kind;
using Value = JsonEventReader::Value;

// Null counts as an absent member and leaves `out` as it was. The text is moved out of the event,
// so a value can be read this way only once.
bool readText(const Value& v, std::string& out) {
  if (v.kind == Kind::Null) return true;
  if (v.kind != Kind::String) return false;
  out = std::move(*v.text);
  return true;
}

bool readSize(const Value& v, int64_t& out) {
  return v.kind == Kind::Null || readInt64(v, out);
}

// Containers never reach this: NewsEntry::add handles them first. The default case therefore
// stands for null.
Json scalarJson(const Value& v) {
  switch (v.kind) {
    case Kind::Bool:
      return v.boolean;
    case Kind::Integer:
      return v.integer;
    case Kind::Unsigned:
      return v.unsignedInteger;
    case Kind::Float:
      return v.number;
    case Kind::String:
      return *v.text;
    default:
      return nullptr;
  }
}

// Rebuilds one news entry, handed to the page as JSON text.
class NewsEntry {
 public:
  // Returns the finished entry's text when `v` completed it.
  std::optional<std::string> add(const Value& v) {
    if (v.kind == Kind::Object || v.kind == Kind::Array) {
      stack_.push_back(v.kind == Kind::Object ? Json::object() : Json::array());
      // The container's own key is set aside, because the keys inside it will overwrite key_;
      // close() brings it back to file the finished container under its parent.
      keys_.push_back(std::move(key_));
      return std::nullopt;
    }
    return place(scalarJson(v));
  }
  void key(std::string& k) { key_ = std::move(k); }
  std::optional<std::string> close() {
    Json done = std::move(stack_.back());
    stack_.pop_back();
    key_ = std::move(keys_.back());
    keys_.pop_back();
    return place(std::move(done));
  }

 private:
  std::optional<std::string> place(Json v) {
    // With no parent open, the value is the whole entry. It is written without line breaks, and
    // invalid UTF-8 is replaced, where the default handler would throw.
    if (stack_.empty()) return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    Json& parent = stack_.back();
    if (parent.is_object()) {
      parent[key_] = std::move(v);
    } else {
      parent.push_back(std::move(v));
    }
    return std::nullopt;
  }

  std::vector<Json> stack_;
  std::vector<std::string> keys_;
  std::string key_;
};

// Fills a Manifest as the text streams past: the file list is kept as
// records only, never as a tree of JSON values.
class ManifestReader final : public JsonEventReader {
 public:
  Manifest manifest;

 protected:
  bool onValue(const Value& v) override {
    if (stack_.empty()) return top(v);
    switch (stack_.back()) {
      case In::Top:
        return member(v);
      case In::Files:
        return fileEntry(v);
      case In::File:
        return remoteField(v, files_.back());
      case In::Launcher:
        return remoteField(v, *manifest.Launcher);
      case In::Chunks:
        return chunksField(v, *chunksOwner_->Chunks);
      case In::Client:
        return clientField(v, *manifest.Client);
      case In::News:
      case In::NewsEntry:
        return newsValue(v);
    }
    return false;
  }

  bool onKey(std::string& k) override {
    // Keys within a news entry go to the entry being rebuilt; key_ serves the records with known
    // fields.
    if (!stack_.empty() && stack_.back() == In::NewsEntry) {
      news_.key(k);
    } else {
      key_ = std::move(k);
    }
    return true;
  }

  bool onClose() override {
    const In closing = stack_.back();
    stack_.pop_back();
    if (closing == In::Files) manifest.Files = std::move(files_);
    if (closing == In::News) manifest.News = std::move(newsList_);
    // A nested container pushes a NewsEntry level here and one in news_, so the two stay in step.
    // For {"a":[1]} two levels close, and only the outer one yields text.
    if (closing == In::NewsEntry) {
      if (auto text = news_.close()) newsList_.push_back(std::move(*text));
    }
    return true;
  }

 private:
  enum class In { Top, Files, File, Launcher, Chunks, Client, News, NewsEntry };

  bool enter(In where) {
    stack_.push_back(where);
    return true;
  }

  // null is an empty manifest; anything but an object is refused.
  bool top(const Value& v) {
    if (v.kind == Kind::Null) return true;
    return v.kind == Kind::Object && enter(In::Top);
  }

  bool member(const Value& v) {
    if (sameKey(key_, "files")) return list(v, In::Files);
    if (sameKey(key_, "news")) return list(v, In::News);
    if (sameKey(key_, "launcher")) return optionalRecord(v, manifest.Launcher, In::Launcher);
    if (sameKey(key_, "client")) return optionalRecord(v, manifest.Client, In::Client);
    if (sameKey(key_, "discord")) return readText(v, manifest.Discord);
    return unknown(v);
  }

  // null leaves the list as it was.
  bool list(const Value& v, In where) {
    if (v.kind == Kind::Null) return true;
    if (v.kind != Kind::Array) return false;
    // A repeated list starts afresh instead of adding to the first. Clearing both is harmless:
    // lists open only at the top level, so the other one has already been moved into the manifest.
    files_.clear();
    newsList_.clear();
    return enter(where);
  }

  // null means none.
  template <class Record>
  bool optionalRecord(const Value& v, std::optional<Record>& out, In where) {
    if (v.kind == Kind::Null) {
      out.reset();
      return true;
    }
    if (v.kind != Kind::Object) return false;
    // A record met a second time is kept and its fields are overwritten one by one, so those the
    // later object omits retain their earlier values.
    if (!out) out.emplace();
    return enter(where);
  }

  // Unknown members are passed over, whatever they hold.
  bool unknown(const Value& v) {
    if (v.kind == Kind::Object || v.kind == Kind::Array) skip();
    return true;
  }

  bool fileEntry(const Value& v) {
    if (v.kind == Kind::Null) {
      // A null entry still takes its place in the list, as a record with default fields.
      files_.emplace_back();
      return true;
    }
    if (v.kind != Kind::Object) return false;
    files_.emplace_back();
    return enter(In::File);
  }

  bool remoteField(const Value& v, RemoteFile& f) {
    if (sameKey(key_, "path")) return readText(v, f.Path);
    if (sameKey(key_, "size")) return readSize(v, f.Size);
    if (sameKey(key_, "sha256")) return readText(v, f.SHA256);
    if (sameKey(key_, "chunks")) {
      // Points into files_ or at the launcher record. It stays valid while the chunks are read,
      // since files_ grows only in fileEntry, which runs once this file's object has closed.
      chunksOwner_ = &f;
      if (v.kind == Kind::Object || v.kind == Kind::Null) {
        return optionalRecord(v, f.Chunks, In::Chunks);
      }
      // A value of another type is passed over, and a reference read earlier stays.
      return unknown(v);
    }
    return unknown(v);
  }

  // Chunks only spare bytes: a reference this launcher cannot read leaves the
  // file to be fetched whole, never the manifest unreadable.
  bool chunksField(const Value& v, ChunksRef& c) {
    bool read = true;
    if (sameKey(key_, "path")) {
      read = readText(v, c.Path);
    } else if (sameKey(key_, "size")) {
      read = readSize(v, c.Size);
    } else if (sameKey(key_, "sha256")) {
      read = readText(v, c.SHA256);
    } else {
      return unknown(v);
    }
    if (read) return true;
    c.Size = 0;  // unusable: the file goes whole
    // The misfit may itself be an object or array, whose contents have to be passed over too, or
    // they would be taken for members of the reference.
    return unknown(v);
  }

  // Unlike in chunksField, a known member of the wrong type here makes the whole manifest
  // unreadable.
  bool clientField(const Value& v, ClientPkg& c) {
    if (sameKey(key_, "path")) return readText(v, c.Path);
    if (sameKey(key_, "size")) return readSize(v, c.Size);
    if (sameKey(key_, "sha256")) return readText(v, c.SHA256);
    if (sameKey(key_, "unpacked")) return readSize(v, c.Unpacked);
    if (sameKey(key_, "url")) return readText(v, c.URL);
    if (sameKey(key_, "pagina")) return readText(v, c.Pagina);
    return unknown(v);
  }

  // Serves both the list itself and the inside of an entry. A plain value directly in the list is
  // complete at once: "x" is stored as JSON text, quotes included.
  bool newsValue(const Value& v) {
    if (v.kind == Kind::Object || v.kind == Kind::Array) {
      news_.add(v);
      return enter(In::NewsEntry);
    }
    if (auto text = news_.add(v)) newsList_.push_back(std::move(*text));
    return true;
  }

  std::vector<In> stack_;
  std::string key_;
  RemoteFile* chunksOwner_ = nullptr;  // the record whose "chunks" is being read
  std::vector<RemoteFile> files_;
  std::vector<std::string> newsList_;
  NewsEntry news_;
};

}  // namespace

Result<Manifest> decodeManifest(const std::string& body) {
  auto unreadable = [] { return Result<Manifest>::failure(Error::plain("manifesto ilegível")); };
  if (!jsonNestingWithin(body)) return unreadable();
  ManifestReader reader;
  // On failure the reader may hold a half-filled manifest, so it is dropped whole and the caller
  // gets only the error.
  if (!readJsonEvents(body, reader, AfterValue::Ignored)) return unreadable();
  return Result<Manifest>::success(std::move(reader.manifest));
}

}  // namespace vdh
