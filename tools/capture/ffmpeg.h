// The video output: YUV4MPEG2 frames piped to the ffmpeg program (spawned
// without a shell), which encodes them with the sound from a WAV file. The
// frames are already in the encoder's 4:2:0 layout, so ffmpeg converts no
// pixels, and they are converted on a thread of their own.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/capture/fail.h"
#include "tools/capture/render.h"
#include "tools/capture/y4m.h"

extern char **environ;

// True when program is an executable file in a folder of PATH.
inline bool on_path(const char *program) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// ffmpeg reading YUV4MPEG2 frames on a pipe and the sound from a WAV file.
class ffmpeg_writer {
 public:
  ffmpeg_writer(const std::string &out, const std::string &wav, int scale, const std::string &preset) {
    // Paths go through the file: protocol so that no name is taken for an
    // option or another protocol.
    const std::vector<std::string> args = {
        "ffmpeg",       "-hide_banner", "-loglevel",  "error",   "-nostdin",    "-y",   "-f",
        "yuv4mpegpipe", "-i",           "pipe:0",     "-i",      "file:" + wav, "-map", "0:v",
        "-map",         "1:a",          "-c:v",       "libx264", "-preset",     preset, "-crf",
        "18",           "-pix_fmt",     "yuv420p",    "-c:a",    "aac",         "-b:a", "192k",
        "-movflags",    "+faststart",   "file:" + out};
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    int rc = posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) fail(std::string("cannot start ffmpeg: ") + std::strerror(rc));
    // A run that fails stops the encoder before its files are removed, so
    // that nothing writes them afterwards (the writer lives until the run
    // ends).
    fail_cleanup().push_back([this] { stop(); });
    FILE *fp = fdopen(fds[1], "wb");
    if (!fp) fail(std::string("cannot write to ffmpeg: ") + std::strerror(errno));
    frames_ = std::make_unique<y4m_thread>(fp, "ffmpeg's input", scale);
  }
  ffmpeg_writer(const ffmpeg_writer &) = delete;
  ffmpeg_writer &operator=(const ffmpeg_writer &) = delete;
  // Without finish (a run that stops early): the queued frames go out, then
  // the encoder is stopped.
  ~ffmpeg_writer() {
    frames_.reset();
    stop();
  }
  // Queues the frame the capture has just computed.
  void frame() { frames_->frame(); }
  // True when every frame reached ffmpeg and it succeeded.
  bool finish() {
    const bool written = frames_->finish();
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // Ends the encoder at once, if it still runs, and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t pid_ = 0;  // the encoder, 0 once it has been waited for
  std::unique_ptr<y4m_thread> frames_;
};
