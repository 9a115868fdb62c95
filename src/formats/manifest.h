#pragma once
// What the server publishes at "/api/launcher".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace vdh {

// Where a file's chunk index lies ("/indices/<sha256 of the file>"), for
// fetching only the chunks an older copy lacks.
struct ChunksRef {
  std::string Path;
  int64_t Size = 0;
  std::string SHA256;
};

struct RemoteFile {
  std::string Path;
  int64_t Size = 0;
  std::string SHA256;
  std::optional<ChunksRef> Chunks;  // none: the file is fetched whole
};

struct ClientPkg {
  std::string Path;
  int64_t Size = 0;
  std::string SHA256;
  int64_t Unpacked = 0;
  std::string URL;
  std::string Pagina;
};

struct Manifest {
  std::vector<RemoteFile> Files;
  std::optional<RemoteFile> Launcher;
  std::vector<std::string> News;  // each entry as JSON text, handed to the page unchanged
  std::optional<ClientPkg> Client;
  // The community's Discord address for the page; "" when the manifest has none.
  std::string Discord;
};

// Decodes the first JSON value of `body`; keys match without regard to case;
// a value of the wrong type makes the whole answer unreadable (an error).
Result<Manifest> decodeManifest(const std::string& body);

}  // namespace vdh
