#pragma once
// The resume record beside a partial package: which package the held bytes
// belong to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdh {

struct ResumeRecord {
  int64_t Size = 0;
  std::string SHA256;
};

// One compact JSON object, "size" before "sha256", no white space.
std::string encodeResumeRecord(const ResumeRecord& m);
// nullopt for anything that is not a JSON object of that shape.
std::optional<ResumeRecord> decodeResumeRecord(const std::string& text);

// The record's file beside the partial package `package`.
std::string resumeRecordPath(const std::string& package);
// True for the name of such a record, whatever its package is called.
bool isResumeRecordName(std::string_view fileName);

}  // namespace vdh
