/*
 * Scans a block of text for PEM opening lines and tells whether one of them labels a private key.
 */
#include "publish/private_key_text.h"

namespace vdh::publish {

bool holdsPrivateKey(std::string_view head) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  // Resumes one byte past the last match, so a certificate ahead of the key does not hide it.
  for (size_t at = head.find(kBegin); at != std::string_view::npos;
       at = head.find(kBegin, at + 1)) {
    const size_t label = at + kBegin.size();
    const size_t end = head.find(kDashes, label);
    if (end == std::string_view::npos) return false;
    const std::string_view name = head.substr(label, end - label);
    if (name.ends_with("PRIVATE KEY") && name.find('\n') == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace vdh::publish
