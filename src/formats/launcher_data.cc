#include "formats/launcher_data.h"

#include "base/json.h"
#include "base/json_depth.h"
#include "base/json_strict.h"

namespace vdh {

namespace {

// A member that is absent or null reads as empty; any other non-string type fails the decoding.
bool readMember(const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  return it == obj.end() || readString(*it, out);
}

}  // namespace

std::string encodeDados(const LauncherData& d) {
  Json obj = Json::object();
  if (!d.Idioma.empty()) obj["idioma"] = d.Idioma;
  if (!d.PastaClient.empty()) obj["pasta_client"] = d.PastaClient;
  return obj.dump(2, ' ', false, Json::error_handler_t::replace);
}

LauncherData decodeDados(const std::string& text) {
  if (!jsonNestingWithin(text)) return {};
  Json obj = Json::parse(text, nullptr, false);
  LauncherData d;
  if (obj.is_discarded() || !obj.is_object()) return {};
  if (!readMember(obj, "idioma", d.Idioma) || !readMember(obj, "pasta_client", d.PastaClient)) {
    return {};
  }
  return d;
}

}  // namespace vdh
