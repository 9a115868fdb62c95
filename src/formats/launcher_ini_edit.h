#pragma once
// Changes to launcher.ini that keep the file as its owner wrote it: every
// other line, comment and line ending stays byte for byte.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vdh {

using IniValues = std::vector<std::pair<std::string, std::string>>;

// `bytes` with each key's lines set to `key = value` (the key as the file spells
// it), and the keys it lacks added at the end. UTF-16 text comes back as UTF-8
// with its byte-order mark, which every launcher reads; the values are ASCII,
// so a file in Windows-1252 stays in it.
std::string withIniValues(std::string_view bytes, const IniValues& values);

}  // namespace vdh
