// Writes small valid data files for end-to-end tests of the demo.
// Usage: make_fixture_data DIR [loop|race] [skip FILE]...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

int main(int argc, char **argv) {
  if (argc < 3 || (std::strcmp(argv[2], "loop") != 0 && std::strcmp(argv[2], "race") != 0)) {
    std::fprintf(stderr, "usage: make_fixture_data DIR loop|race [skip data/FILE]...\n");
    return 2;
  }
  std::vector<std::string> skip;
  for (int i = 3; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "skip") == 0) skip.push_back(argv[i + 1]);
  const bool race = std::strcmp(argv[2], "race") == 0;
  fixture::write_data_dir(argv[1], race ? fixture::racing_module() : fixture::looping_module(), skip);
  return 0;
}
