// The project's JSON event reader against nlohmann's SAX parser: both accept
// the same documents, in both modes, with the same events in the same order.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_events.h"
#include "scratch.h"

namespace {

using Events = std::vector<std::string>;

// Gives both parsers one text form for a double, so that events compare as plain strings.
std::string floatEvent(double d) {
  // Below the normal range the two may round a vanishing value differently.
  if (std::fabs(d) < 2.3e-308) return "F:tiny";
  char text[40];
  // Seventeen significant digits tell any two different finite doubles apart, so equal texts mean
  // equal values. The longest, such as -1.7976931348623157e+308 after the prefix, fits the buffer
  // with room to spare.
  std::snprintf(text, sizeof text, "F:%.17g", d);
  return text;
}

// Flattens the reader's callbacks into tagged strings that must match Reference letter for letter.
// Each callback returns true, so reading ends only at the end of the document or where the reader
// itself refuses it.
class Recorder final : public vdh::JsonEventReader {
 public:
  Events events;

 protected:
  bool onValue(const Value& v) override {
    switch (v.kind) {
      case Kind::Null:
        events.push_back("N");
        break;
      case Kind::Bool:
        events.push_back(v.boolean ? "B:1" : "B:0");
        break;
      case Kind::Integer:
        events.push_back("I:" + std::to_string(v.integer));
        break;
      // Signed and unsigned integers carry different tags, so the two parsers must also agree on
      // the number's type: 5 recorded as I:5 on one side and U:5 on the other counts as a
      // mismatch.
      case Kind::Unsigned:
        events.push_back("U:" + std::to_string(v.unsignedInteger));
        break;
      case Kind::Float:
        events.push_back(floatEvent(v.number));
        break;
      case Kind::String:
        events.push_back("S:" + *v.text);
        break;
      case Kind::Object:
        events.push_back("{");
        break;
      case Kind::Array:
        events.push_back("[");
        break;
    }
    return true;
  }
  bool onKey(std::string& k) override {
    events.push_back("K:" + k);
    return true;
  }
  // The callback does not say which container ended, so Reference writes the same mark for objects
  // and arrays.
  bool onClose() override {
    events.push_back(")");
    return true;
  }
};

// The same events from nlohmann's SAX interface.
struct Reference {
  Events events;
  bool null() { return add("N"); }
  bool boolean(bool b) { return add(b ? "B:1" : "B:0"); }
  bool number_integer(int64_t v) { return add("I:" + std::to_string(v)); }
  bool number_unsigned(uint64_t v) { return add("U:" + std::to_string(v)); }
  bool number_float(double v, const std::string&) { return add(floatEvent(v)); }
  bool string(std::string& s) { return add("S:" + s); }
  template <class B>
  bool binary(B&) {
    // Only nlohmann's binary formats raise this event; JSON text has no binary values.
    return false;
  }
  bool start_object(size_t) { return add("{"); }
  bool start_array(size_t) { return add("["); }
  bool key(std::string& k) { return add("K:" + k); }
  bool end_object() { return add(")"); }
  bool end_array() { return add(")"); }
  template <class E>
  bool parse_error(size_t, const std::string&, const E&) {
    // Returning false makes sax_parse report failure. The position and message are dropped, since
    // only the verdict is compared.
    return false;
  }
  bool add(std::string e) {
    events.push_back(std::move(e));
    return true;
  }
};

// Aborts when the verdicts differ, or when both accept but recorded different events. After a
// refusal the events are not compared, because the parsers may have reported different amounts
// before stopping: for "[1," only the shared refusal counts.
void compare(std::string_view text, vdh::AfterValue after) {
  Recorder ours;
  const bool oursRead = vdh::readJsonEvents(text, ours, after);
  Reference theirs;
  // The last argument is nlohmann's strict flag. With Refused, "1 2" must fail on the second
  // value; with Ignored, parsing stops after the first and succeeds.
  const bool theirsRead =
      vdh::Json::sax_parse(text.begin(), text.end(), &theirs, vdh::Json::input_format_t::json,
                           after == vdh::AfterValue::Refused);
  if (oursRead != theirsRead || (oursRead && ours.events != theirs.events)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = vdh::fuzz::bytes(data, size);
  compare(text, vdh::AfterValue::Ignored);
  compare(text, vdh::AfterValue::Refused);
  return 0;
}
