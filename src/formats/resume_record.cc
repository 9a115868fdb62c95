/*
 * Converts the record of a partial download to and from JSON text and derives its file name from
 * the package's.
 */
#include "formats/resume_record.h"

#include "base/json.h"
#include "base/json_depth.h"

namespace vdh {

std::string encodeResumeRecord(const ResumeRecord& m) {
  Json j = Json::object();
  j["size"] = m.Size;
  j["sha256"] = m.SHA256;
  return j.dump();
}

std::optional<ResumeRecord> decodeResumeRecord(const std::string& text) {
  if (!jsonNestingWithin(text)) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // An absent member keeps its default: "{}" decodes to size 0 and an empty hash.
  ResumeRecord m;
  if (auto it = j.find("size"); it != j.end()) {
    if (!it->is_number_integer()) return std::nullopt;
    m.Size = it->get<int64_t>();
  }
  if (auto it = j.find("sha256"); it != j.end()) {
    if (!it->is_string()) return std::nullopt;
    m.SHA256 = it->get<std::string>();
  }
  return m;
}

namespace {
constexpr std::string_view kRecordSuffix = ".part.json";
}

std::string resumeRecordPath(const std::string& package) {
  return package + std::string(kRecordSuffix);
}

bool isResumeRecordName(std::string_view fileName) {
  // Strictly longer, so a bare ".part.json" with no package name before it is not a record.
  return fileName.size() > kRecordSuffix.size() && fileName.ends_with(kRecordSuffix);
}

}  // namespace vdh
