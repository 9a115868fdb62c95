#pragma once
// `vordhelm-publish check`: reads a published tree, from its folder or from
// the web server that serves it, as a launcher would, and lists every fault a
// player would meet: an unreadable manifest, a signature that no given key
// made or that expired, a file missing or differing from its size and SHA-256.

#include <string>
#include <vector>

namespace vdh::publish {

struct CheckOptions {
  std::string tree;                   // a folder, or an http(s) address
  std::vector<std::string> keyFiles;  // release.pub files to check the signature against
};

struct CheckReport {
  int checked = 0;                  // files read and hashed
  std::vector<std::string> faults;  // one line each, in the publisher's words
  std::string signature;            // what was found of the signature, for people
};

CheckReport checkTree(const CheckOptions& o);

}  // namespace vdh::publish
