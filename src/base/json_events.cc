#include "base/json_events.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "base/text.h"
#include "base/text_encoding.h"

namespace vdh {

bool JsonEventReader::deliver(const Value& v) {
  return skipDepth_ > 0 || onValue(v);
}

bool JsonEventReader::open(Kind kind) {
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return true;
  }
  return onValue(Value{kind});
}

bool JsonEventReader::key(std::string& k) {
  return skipDepth_ > 0 || onKey(k);
}

bool JsonEventReader::close() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return true;
  }
  return onClose();
}

// Written here rather than taken from a library: nlohmann's SAX parser read a
// 50,000-file manifest at about 70 MB/s, a third of an unchanged verify, and
// the faster parsers Debian ships are either a 2016 RapidJSON or a compiled
// simdjson that the Windows build cannot link. This one accepts exactly what
// nlohmann accepts (RFC 8259, UTF-8 checked, its BOM, numbers sorted into the
// same kinds), which the json_events fuzz target compares event by event. It
// keeps its own stack instead of recursing, so no nesting can overflow it.
class JsonEventParser {
 public:
  JsonEventParser(std::string_view text, JsonEventReader& reader)
      : p_(text.data()), end_(text.data() + text.size()), reader_(reader) {}

  bool document(AfterValue after) {
    if (hasUtf8Bom(std::string_view(p_, static_cast<size_t>(end_ - p_)))) p_ += 3;
    if (!value()) return false;
    while (!open_.empty()) {
      if (!nextInContainer()) return false;
    }
    if (after == AfterValue::Ignored) return true;
    skipSpace();
    // Like nlohmann's, a NUL byte where a token would start ends the text.
    return p_ == end_ || *p_ == '\0';
  }

 private:
  using Kind = JsonEventReader::Kind;
  using Value = JsonEventReader::Value;

  // Closes the innermost container, or reads its next member or element.
  bool nextInContainer() {
    skipSpace();
    if (p_ == end_) return false;
    const bool inObject = open_.back() == '{';
    if (*p_ == (inObject ? '}' : ']')) {
      ++p_;
      open_.pop_back();
      justOpened_ = false;
      return reader_.close();
    }
    if (!justOpened_) {
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
    justOpened_ = false;
    if (inObject) {
      if (p_ == end_ || *p_ != '"' || !string()) return false;
      if (!reader_.key(text_)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
    }
    return value();
  }

  bool value() {
    skipSpace();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
      case '[':
        open_.push_back(*p_);
        justOpened_ = true;
        return reader_.open(*p_++ == '{' ? Kind::Object : Kind::Array);
      case '"': {
        if (!string()) return false;
        Value v{Kind::String};
        v.text = &text_;
        return reader_.deliver(v);
      }
      case 't':
        return literal("true", Kind::Bool, true);
      case 'f':
        return literal("false", Kind::Bool, false);
      case 'n':
        return literal("null", Kind::Null, false);
      default:
        return number();
    }
  }

  bool literal(std::string_view word, Kind kind, bool b) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    Value v{kind};
    v.boolean = b;
    return reader_.deliver(v);
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  static bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

  // A string from its opening quote, into text_.
  bool string() {
    ++p_;
    text_.clear();
    for (;;) {
      const char* from = p_;
      while (p_ < end_ && plain(static_cast<unsigned char>(*p_))) ++p_;
      text_.append(from, p_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8Sequence()) {
        return false;
      }
    }
  }

  // One well-formed UTF-8 sequence of two to four bytes.
  bool utf8Sequence() {
    const size_t n = utf8SequenceLength(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0);
    if (n < 2) return false;
    text_.append(p_, n);
    p_ += n;
    return true;
  }

  bool escape() {
    if (end_ - p_ < 2) return false;
    const char c = p_[1];
    p_ += 2;
    static constexpr std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
    if (const size_t at = from.find(c); at != std::string_view::npos) {
      text_ += to[at];
      return true;
    }
    if (c != 'u') return false;
    unsigned code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned second = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(second) || second < 0xDC00 || second > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }
    appendUtf8(text_, code);
    return true;
  }

  bool hex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(*p_++);
      if (digit < 0) return false;
      out = out * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  const char* digits(const char* q) const {
    while (q < end_ && digit(*q)) ++q;
    return q;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: without a fraction or an
  // exponent, an integer when it fits (negative: int64, else uint64), else a
  // float; a float too large for a double is refused.
  bool number() {
    const char* start = p_;
    const char* q = p_;
    if (*q == '-') ++q;
    if (q == end_ || !digit(*q)) return false;
    q = *q == '0' ? q + 1 : digits(q);
    bool whole = true;
    if (q < end_ && *q == '.') {
      if (++q == end_ || !digit(*q)) return false;
      q = digits(q);
      whole = false;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      if (++q < end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || !digit(*q)) return false;
      q = digits(q);
      whole = false;
    }
    p_ = q;
    if (whole && *start == '-') {
      Value v{Kind::Integer};
      if (std::from_chars(start, q, v.integer).ec == std::errc{}) return reader_.deliver(v);
    } else if (whole) {
      Value v{Kind::Unsigned};
      if (std::from_chars(start, q, v.unsignedInteger).ec == std::errc{}) {
        return reader_.deliver(v);
      }
    }
    Value v{Kind::Float};
    const auto read = std::from_chars(start, q, v.number);
    if (read.ec == std::errc::result_out_of_range) {
      if (magnitudeAtLeastOne(start, q)) return false;
      v.number = *start == '-' ? -0.0 : 0.0;
    } else if (read.ec != std::errc{}) {
      return false;
    }
    return reader_.deliver(v);
  }

  // Whether a well-formed number's first significant digit stands at or above
  // the units: told apart this way, out of range means too large, not too small.
  static bool magnitudeAtLeastOne(const char* p, const char* end) {
    if (*p == '-') ++p;
    int64_t place = -1;  // of the first significant digit, 0 for the units
    int64_t integerDigits = 0;
    bool seen = false;
    for (; p < end && digit(*p); ++p) {
      if (*p != '0' || seen) {
        seen = true;
        ++integerDigits;
      }
    }
    if (seen) place = integerDigits - 1;
    if (p < end && *p == '.') {
      int64_t zeros = 0;
      for (++p; p < end && digit(*p); ++p) {
        if (!seen && *p == '0') ++zeros;
        if (!seen && *p != '0') {
          seen = true;
          place = -(zeros + 1);
        }
      }
    }
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
      const bool negative = *++p == '-';
      if (*p == '+' || *p == '-') ++p;
      for (; p < end && digit(*p); ++p) {
        exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
      }
      if (negative) exponent = -exponent;
    }
    return seen && place + exponent >= 0;
  }

  const char* p_;
  const char* end_;
  JsonEventReader& reader_;
  std::string text_;        // the string or key just read, reused
  std::vector<char> open_;  // '{' or '[' for each container not yet closed
  bool justOpened_ = false;
};

bool readJsonEvents(std::string_view text, JsonEventReader& reader, AfterValue after) {
  return JsonEventParser(text, reader).document(after);
}

bool readInt64(const JsonEventReader::Value& v, int64_t& out) {
  using Kind = JsonEventReader::Kind;
  if (v.kind == Kind::Integer) {
    out = v.integer;
    return true;
  }
  if (v.kind == Kind::Unsigned &&
      v.unsignedInteger <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    out = static_cast<int64_t>(v.unsignedInteger);
    return true;
  }
  return false;
}

}  // namespace vdh
