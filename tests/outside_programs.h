// Tests that need a program from outside the project (a reference player):
// without it they are skipped with the reason, or fail where
// ULV_REQUIRE_TOOLS=1 (./test.sh and CI, which install it).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// True when program is an executable file in a folder of PATH.
inline bool ulv_on_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

inline bool ulv_tools_required() {
  const char *v = std::getenv("ULV_REQUIRE_TOOLS");
  return v != nullptr && std::string(v) == "1";
}

// Use at the top of a test body: returns from it when program is missing.
#define ULV_NEED_PROGRAM(program)                                                   \
  do {                                                                              \
    if (!ulv_on_path(program)) {                                                    \
      if (ulv_tools_required())                                                     \
        FAIL() << "needs " << (program) << ", not installed (ULV_REQUIRE_TOOLS=1)"; \
      else                                                                          \
        GTEST_SKIP() << "needs " << (program) << ", not installed";                 \
    }                                                                               \
  } while (0)
