#pragma once
// A nesting limit checked on JSON text before it is parsed: the parser and
// every later copy, dump and destruction of the document recurse once per
// level, so a few kilobytes of brackets from a server or a damaged file could
// otherwise exhaust the stack.

#include <string_view>

namespace vdh {

// Deeper than this, no answer or file of ours is legitimate.
constexpr int kJsonDepthLimit = 64;

// False when arrays and objects in `text` nest deeper than `limit` (brackets
// inside strings do not count). Says nothing about the text being valid JSON.
bool jsonNestingWithin(std::string_view text, int limit = kJsonDepthLimit);

}  // namespace vdh
