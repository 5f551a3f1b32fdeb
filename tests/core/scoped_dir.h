// A fresh temporary directory that is also the working directory for the
// lifetime of the object.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class scoped_dir {
 public:
  scoped_dir() {
    char tmpl[] = "/tmp/ulv-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~scoped_dir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};
