// Output files that appear only when complete: each is written under a
// temporary name in its own folder and renamed into place at the end of a
// successful run, so that a failed run leaves neither empty nor half-written
// files that look like results (fail() removes the temporary ones).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/capture/fail.h"

class output_file {
 public:
  // Creates the temporary file beside `path` (with a new file's permissions),
  // or ends the run with "cannot write PATH: reason". A path that names
  // something other than a regular file (a device such as /dev/null, a pipe,
  // /dev/stdout, a symbolic link) is written directly, as it is.
  explicit output_file(const std::string &path) : path_(path), temp_(path) {
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      FILE *fp = std::fopen(path.c_str(), "ab");  // can it be written at all?
      if (!fp) fail("cannot write " + path + ": " + std::strerror(errno));
      std::fclose(fp);
      return;
    }
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name keeps the output's extension, which the encoder reads.
    const std::string suffix = "-" + base;
    temp_ = (slash == std::string::npos ? "" : dir) + ".ulvenrak-capture-XXXXXX" + suffix;
    const int fd = mkstemps(temp_.data(), int(suffix.size()));
    if (fd < 0) {
      const int error = errno;
      // A writable file in a folder that takes no new files: written in place.
      if (exists && access(path.c_str(), W_OK) == 0) {
        temp_ = path;
        return;
      }
      fail("cannot write " + path + ": " + std::strerror(error));
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    const std::string temp = temp_;
    fail_cleanup().push_back([temp] { std::remove(temp.c_str()); });
  }
  output_file(const output_file &) = delete;
  output_file &operator=(const output_file &) = delete;
  // Where to write: the temporary name, or the path itself.
  const std::string &temp() const { return temp_; }
  const std::string &path() const { return path_; }
  // Puts the finished file in place; ends the run with "cannot write PATH:
  // reason" when that fails (the folder gone, for example).
  void commit() {
    if (temp_ != path_ && std::rename(temp_.c_str(), path_.c_str()) != 0)
      fail("cannot write " + path_ + ": " + std::strerror(errno));
    temp_ = path_;  // nothing left to remove
  }
  // Drops an output that could not be written.
  void discard() {
    if (temp_ != path_) std::remove(temp_.c_str());
  }

 private:
  std::string path_, temp_;
};
