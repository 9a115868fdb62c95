#include "launcher/update/accepted_version.h"

#include "base/files.h"
#include "base/json.h"
#include "base/json_strict.h"
#include "launcher/session/data_folder.h"

namespace vdh {

int64_t acceptedVersion(const std::string& dataDir) {
  auto text = readWholeFile(acceptedVersionFile(dataDir));
  if (!text.ok()) return 0;
  Json doc = Json::parse(text.value, nullptr, false);
  int64_t v = 0;
  if (!doc.is_object() || !doc.contains("versao") || !readInt64(doc["versao"], v)) return 0;
  return v;
}

void recordAcceptedVersion(const std::string& dataDir, int64_t version) {
  writeFileAtomic(acceptedVersionFile(dataDir), Json{{"versao", version}}.dump());
}

}  // namespace vdh
