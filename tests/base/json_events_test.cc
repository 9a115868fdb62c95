// The JSON event reader under the manifest and the hash cache: which texts it
// reads and what it hands over. The json_events fuzz target holds it to
// nlohmann's parser at large; these are the cases a reader relies on.

#include <gtest/gtest.h>

#include "base/json_events.h"

namespace vdh {
namespace {

using namespace std::string_literals;

// Writes each event as a short token, so a whole document's events compare as one text. The letter
// before a number gives its kind, and objects and arrays share the same closing token.
class Recorder final : public JsonEventReader {
 public:
  std::string events;

 protected:
  bool onValue(const Value& v) override {
    switch (v.kind) {
      case Kind::Null:
        events += "N ";
        break;
      case Kind::Bool:
        events += v.boolean ? "T " : "F ";
        break;
      case Kind::Integer:
        events += "i" + std::to_string(v.integer) + " ";
        break;
      case Kind::Unsigned:
        events += "u" + std::to_string(v.unsignedInteger) + " ";
        break;
      case Kind::Float:
        // std::to_string prints six decimals, which is why 3.5 is expected as "f3.500000" below.
        events += "f" + std::to_string(v.number) + " ";
        break;
      case Kind::String:
        events += "'" + *v.text + "' ";
        break;
      case Kind::Object:
        events += "{ ";
        // Skipping is asked for while the object's opening is being handled; after that neither
        // its contents nor its close are reported.
        if (skipObjects) skip();
        break;
      case Kind::Array:
        events += "[ ";
        break;
    }
    return true;
  }
  bool onKey(std::string& k) override {
    events += k + ": ";
    return true;
  }
  bool onClose() override {
    events += ") ";
    return true;
  }

 public:
  bool skipObjects = false;
};

TEST(JsonEvents, ReadsWhatJsonAllowsAndNothingElse) {
  struct Case {
    // A std::string and not a char pointer, because one case has a NUL in the middle that must
    // reach the reader.
    std::string text;
    AfterValue after;
    const char* events;  // nullptr: refused
  };
  using enum AfterValue;
  // 18446744073709551615 is the largest unsigned 64-bit value; one more, or one below the smallest
  // signed value, turns into a float and loses its last digits. 1e-400 rounds to zero, but 1e400
  // has no finite value and is refused. A NUL ends the document, so the x after it is no trailing
  // text even under Refused. Ignored forgives what follows a value, not a missing value: blanks
  // alone are still refused.
  const Case cases[] = {
      {R"({"a": [1, -2, 3.5, true, null], "b": {}})", Refused,
       "{ a: [ u1 i-2 f3.500000 T N ) b: { ) ) "},
      {"\xEF\xBB\xBF[]", Refused, "[ ) "},
      {R"(["\u00e7\ud83d\ude00\n\/\""])", Refused, "[ '\xC3\xA7\xF0\x9F\x98\x80\n/\"' ) "},
      {"[18446744073709551615, 18446744073709551616, -9223372036854775809]", Refused,
       "[ u18446744073709551615 f18446744073709551616.000000 f-9223372036854775808.000000 ) "},
      {"[1e-400, -0]", Refused, "[ f0.000000 i0 ) "},
      {"[] x", Ignored, "[ ) "},
      {"[]\0x"s, Refused, "[ ) "},
      {"[] x", Refused, nullptr},
      {"[1,]", Refused, nullptr},
      {"{\"a\" 1}", Refused, nullptr},
      {"[01]", Refused, nullptr},
      {"[1.]", Refused, nullptr},
      {"[1e400]", Refused, nullptr},
      {"[\"\\ud800\"]", Refused, nullptr},
      {"[\"\\udc00\"]", Refused, nullptr},
      {"[\"\xED\xA0\x80\"]", Refused, nullptr},  // a surrogate written in UTF-8
      {"[\"\xC0\xAF\"]", Refused, nullptr},      // overlong
      {"[\"a\tb\"]", Refused, nullptr},          // control character
      {"[\"open", Refused, nullptr},
      {"[tru]", Refused, nullptr},
      {"", Refused, nullptr},
      {"  ", Ignored, nullptr},
  };
  for (const auto& c : cases) {
    Recorder r;
    const bool read = readJsonEvents(c.text, r, c.after);
    EXPECT_EQ(read, c.events != nullptr) << c.text;
    // Events handed over before an error are not compared, and a refused case has no expected text
    // to compare with.
    if (read && c.events) {
      EXPECT_EQ(r.events, c.events) << c.text;
    }
  }
}

TEST(JsonEvents, ASkippedObjectIsStillCheckedButNotHandedOver) {
  Recorder r;
  r.skipObjects = true;
  EXPECT_TRUE(readJsonEvents(R"([{"a": [1, {"b": 2}]}, 3])", r, AfterValue::Refused));
  // The single closing token belongs to the outer array; the skipped object leaves only its
  // opening.
  EXPECT_EQ(r.events, "[ { u3 ) ");
  Recorder broken;
  broken.skipObjects = true;
  // The trailing comma lies inside the skipped object, and still the whole document fails.
  EXPECT_FALSE(readJsonEvents(R"([{"a": [1,]}, 3])", broken, AfterValue::Refused));
}

TEST(JsonEvents, NestingFarBeyondTheStackIsReadWithoutRecursion) {
  // A million balanced levels must read to the end, so this reader sets no nesting limit of its
  // own at that depth.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  Recorder r;
  EXPECT_TRUE(readJsonEvents(deep, r, AfterValue::Refused));
}

}  // namespace
}  // namespace vdh
