#pragma once
// Reading a JSON document as a stream of values, for readers of large
// documents (the manifest, the hash cache) that keep only what they need: the
// whole tree of a 50,000-file manifest costs several times the text's size.

#include <cstdint>
#include <string>
#include <string_view>

namespace vdh {

class JsonEventReader {
 public:
  enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Object, Array };
  struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double number = 0;
    std::string* text = nullptr;  // Kind::String; the reader may move from it
  };

  virtual ~JsonEventReader() = default;

 protected:
  // A value at the reader's position: the top value, a member after its key,
  // or an element. An object or array opens unless skip() is called here.
  // Returning false stops reading: the document is refused.
  virtual bool onValue(const Value& v) = 0;
  virtual bool onKey(std::string& k) = 0;
  // The end of an object or array that was opened.
  virtual bool onClose() = 0;
  // Passes over the object or array just announced, nested values included.
  void skip() { skipDepth_ = 1; }

 private:
  friend class JsonEventParser;
  bool deliver(const Value& v);
  bool open(Kind kind);
  bool key(std::string& k);
  bool close();

  int skipDepth_ = 0;
};

enum class AfterValue {
  Ignored,  // a body with trailing bytes reads as its first value
  Refused,  // only whitespace may follow the value
};

// Reads the first JSON value of `text`. False on a syntax error, a value cut
// short, a refusal by the reader, or bytes after it when they are refused.
bool readJsonEvents(std::string_view text, JsonEventReader& reader, AfterValue after);

// True when `v` is an integer that fits int64_t, which it stores in `out`.
bool readInt64(const JsonEventReader::Value& v, int64_t& out);

}  // namespace vdh
