// Serves one file at "/file" from the loopback test server until stdin closes.
// Prints the port on the first line of stdout.
#include <iostream>
#include <string>

#include "support/test_server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_server FILE\n";
    return 2;
  }
  vdh::test::TestServer server;
  server.keepAlive(true);
  server.serve("/file", vdh::test::Reply::file(argv[1]));
  std::cout << server.port() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
