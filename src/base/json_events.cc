#include "base/json_events.h"

#include <limits>

#include "base/json.h"

namespace vdh {

bool JsonEventReader::deliver(const Value& v) {
  return skipDepth_ > 0 || onValue(v);
}

bool JsonEventReader::null() {
  return deliver({});
}

bool JsonEventReader::boolean(bool b) {
  Value v{Kind::Bool};
  v.boolean = b;
  return deliver(v);
}

bool JsonEventReader::number_integer(int64_t i) {
  Value v{Kind::Integer};
  v.integer = i;
  return deliver(v);
}

bool JsonEventReader::number_unsigned(uint64_t u) {
  Value v{Kind::Unsigned};
  v.unsignedInteger = u;
  return deliver(v);
}

bool JsonEventReader::number_float(double d, const std::string&) {
  Value v{Kind::Float};
  v.number = d;
  return deliver(v);
}

bool JsonEventReader::string(std::string& s) {
  Value v{Kind::String};
  v.text = &s;
  return deliver(v);
}

bool JsonEventReader::open(Kind kind) {
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return true;
  }
  return onValue(Value{kind});
}

bool JsonEventReader::close() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return true;
  }
  return onClose();
}

bool JsonEventReader::start_object(size_t) {
  return open(Kind::Object);
}

bool JsonEventReader::start_array(size_t) {
  return open(Kind::Array);
}

bool JsonEventReader::key(std::string& k) {
  return skipDepth_ > 0 || onKey(k);
}

bool JsonEventReader::end_object() {
  return close();
}

bool JsonEventReader::end_array() {
  return close();
}

bool readJsonEvents(std::string_view text, JsonEventReader& reader, AfterValue after) {
  // Not strict, nlohmann's parser ends after the first complete value.
  const bool strict = after == AfterValue::Refused;
  return Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, strict);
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
