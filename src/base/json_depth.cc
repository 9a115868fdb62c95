#include "base/json_depth.h"

#include <cstring>

namespace vdh {

namespace {

// Where the string whose opening quote precedes `from` ends: just past its
// closing quote, or npos when it runs to the end. Searches for quotes rather
// than stepping through every byte, as nearly all of a large manifest is text
// inside strings; a quote after an odd run of backslashes is escaped.
size_t pastString(std::string_view text, size_t from) {
  for (;;) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (!found) return std::string_view::npos;
    const size_t quote = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    size_t backslashes = 0;
    while (text[quote - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
}

}  // namespace

bool jsonNestingWithin(std::string_view text, int limit) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = pastString(text, i + 1);
      if (i == std::string_view::npos) return true;
      --i;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace vdh
