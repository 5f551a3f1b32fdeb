// The own device on a PulseAudio server (see pulse_device.h): one corked
// playback stream, filled with whole 2048-sample blocks of mix_newhand as the
// server asks for them, and a timing request every pulse_word_every_us
// whose answer becomes the word on what is heard.
#include "sound/pulse_device.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "base/steady_clock.h"
#include "sound/sd.h"  // mix_newhand

#if ULV_HAVE_PULSE
#include <pulse/pulseaudio.h>

namespace {

constexpr size_t block_bytes = 2048 * 2;  // one mix_newhand call: 2048 signed 16-bit samples
constexpr size_t queue_blocks = 3;        // the stream's target length in the server

// The client library's objects live under its main loop's lock; what the
// loop's thread and the main thread both touch is atomic besides, and the
// mixing has a lock of its own (the device's lock), so that the order of
// every write is plain to a thread checker, which cannot see into the
// library's locking.
struct device {
  pa_threaded_mainloop *loop = nullptr;
  pa_context *context = nullptr;
  std::atomic<pa_stream *> stream{nullptr};
  pa_time_event *asker = nullptr;         // the timing request's timer
  pa_operation *asked = nullptr;          // the timer's request in flight (the loop's thread)
  int32_t rate = 44100;                   // Hz
  std::atomic<bool> paused{true};         // no mix_newhand, the stream corked
  std::atomic<bool> timed_out{false};     // the opening took too long
  std::atomic<bool> timing_known{false};  // the server has answered a timing request
  std::atomic<bool> server_known{false};  // the server has said what it is
  std::atomic<bool> on_pipewire{false};   // it is PipeWire's
  own_word_sink keep = nullptr;           // where the words go
};
device *dev = nullptr;
std::mutex mixing;  // held while mix_newhand runs

void wake() { pa_threaded_mainloop_signal(dev->loop, 0); }

// Hands the server whole blocks while it asks for at least one.
void fill(pa_stream *s, size_t asked) {
  const std::lock_guard<std::mutex> g(mixing);
  while (asked >= block_bytes) {
    void *data = nullptr;
    size_t len = block_bytes;
    if (pa_stream_begin_write(s, &data, &len) < 0 || !data) return;
    if (len < block_bytes) {
      pa_stream_cancel_write(s);
      return;
    }
    mix_newhand(nullptr, static_cast<uint8_t *>(data), int(block_bytes));
    if (pa_stream_write(s, data, block_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    asked -= block_bytes;
  }
}

void on_write(pa_stream *s, size_t asked, void *) {
  if (!dev->paused) fill(s, asked);
}

// The stream's time is the play time of what the sink plays now, counted
// from the stream's first byte, which mix_newhand's first sample is: the
// server's word, carried to this moment by the client library from when the
// server measured it.
void on_timing(pa_stream *s, int success, void *) {
  if (!success) return;
  dev->timing_known = true;
  wake();
  pa_usec_t played_us = 0;
  if (dev->paused || pa_stream_get_time(s, &played_us) < 0) return;
  dev->keep(steady_now_us(), int64_t(played_us * uint64_t(dev->rate) / 1000000));
}

void on_asker(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *) {
  pa_stream *s = dev->stream;
  const bool busy = dev->asked && pa_operation_get_state(dev->asked) == PA_OPERATION_RUNNING;
  if (s && !busy && pa_stream_get_state(s) == PA_STREAM_READY) {
    if (dev->asked) pa_operation_unref(dev->asked);
    dev->asked = pa_stream_update_timing_info(s, on_timing, nullptr);
  }
  pa_context_rttime_restart(dev->context, event, pa_rtclock_now() + pulse_word_every_us);
}

void on_deadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *) {
  dev->timed_out = true;
  wake();
}

void on_context_state(pa_context *, void *) { wake(); }
void on_server_info(pa_context *, const pa_server_info *info, void *) {
  dev->on_pipewire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
  dev->server_known = true;
  wake();
}
void on_stream_state(pa_stream *, void *) { wake(); }

// Waits under the lock until `done`, giving up when the context or the
// stream failed or the deadline passed.
template <class Done>
bool wait_for(Done done) {
  for (;;) {
    if (done()) return true;
    if (dev->timed_out || !PA_CONTEXT_IS_GOOD(pa_context_get_state(dev->context))) return false;
    if (dev->stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(dev->stream))) return false;
    pa_threaded_mainloop_wait(dev->loop);
  }
}

// Ends the loop's thread and frees everything (the lock not held).
void free_device() {
  if (dev->loop) {
    pa_threaded_mainloop_lock(dev->loop);
    if (dev->asker) pa_threaded_mainloop_get_api(dev->loop)->time_free(dev->asker);
    if (dev->asked) pa_operation_cancel(dev->asked);
    if (dev->stream) pa_stream_disconnect(dev->stream);
    if (dev->context) pa_context_disconnect(dev->context);
    pa_threaded_mainloop_unlock(dev->loop);
    pa_threaded_mainloop_stop(dev->loop);
  }
  if (dev->asked) pa_operation_unref(dev->asked);
  if (dev->stream) pa_stream_unref(dev->stream);
  if (dev->context) pa_context_unref(dev->context);
  if (dev->loop) pa_threaded_mainloop_free(dev->loop);
  delete dev;
  dev = nullptr;
}

// Connects the context (declining a server that is not PipeWire's where
// only_pipewire) and the corked stream and waits for the first timing
// answer; under the lock, the loop running.
bool connect_stream(int timeout_ms, bool only_pipewire) {
  pa_time_event *deadline = pa_context_rttime_new(
      dev->context, pa_rtclock_now() + pa_usec_t(timeout_ms) * 1000, on_deadline, nullptr);
  bool ok = wait_for([] { return pa_context_get_state(dev->context) == PA_CONTEXT_READY; });
  if (ok && only_pipewire) {
    pa_operation *asked = pa_context_get_server_info(dev->context, on_server_info, nullptr);
    ok = asked && wait_for([] { return dev->server_known.load(); }) && dev->on_pipewire;
    if (asked) pa_operation_unref(asked);
  }
  if (ok) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(dev->rate), 1};
    dev->stream = pa_stream_new(dev->context, "ulvenrak", &format, nullptr);
    ok = dev->stream != nullptr;
  }
  if (ok) {
    pa_stream_set_state_callback(dev->stream, on_stream_state, nullptr);
    pa_stream_set_write_callback(dev->stream, on_write, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(queue_blocks * block_bytes);
    attr.prebuf = uint32_t(-1);  // the whole target length before the sound starts
    attr.minreq = uint32_t(block_bytes);
    attr.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING);
    ok = pa_stream_connect_playback(dev->stream, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
         wait_for([] { return pa_stream_get_state(dev->stream) == PA_STREAM_READY; });
  }
  if (ok) {
    pa_operation *first = pa_stream_update_timing_info(dev->stream, on_timing, nullptr);
    ok = first && wait_for([] { return dev->timing_known.load(); });
    if (first) pa_operation_unref(first);
  }
  pa_threaded_mainloop_get_api(dev->loop)->time_free(deadline);
  return ok;
}

}  // namespace

bool sd_pa_init(int rate, int timeout_ms, own_word_sink keep, bool only_pipewire) {
  if (dev) return true;
  dev = new device;
  dev->rate = rate;
  dev->keep = keep;
  dev->loop = pa_threaded_mainloop_new();
  dev->context = dev->loop ? pa_context_new(pa_threaded_mainloop_get_api(dev->loop), "ulvenrak") : nullptr;
  bool ok = dev->context != nullptr;
  if (ok) {
    pa_context_set_state_callback(dev->context, on_context_state, nullptr);
    // The server the user's configuration names, never one started for us.
    ok = pa_context_connect(dev->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 &&
         pa_threaded_mainloop_start(dev->loop) == 0;
  }
  if (ok) {
    pa_threaded_mainloop_lock(dev->loop);
    ok = connect_stream(timeout_ms, only_pipewire);
    if (ok)
      dev->asker =
          pa_context_rttime_new(dev->context, pa_rtclock_now() + pulse_word_every_us, on_asker, nullptr);
    pa_threaded_mainloop_unlock(dev->loop);
  }
  if (!ok) free_device();
  return ok;
}

void sd_pa_lock() { mixing.lock(); }
void sd_pa_unlock() { mixing.unlock(); }

void sd_pa_pause(int pause) {
  pa_threaded_mainloop_lock(dev->loop);
  if (dev->paused.load() != (pause != 0)) {
    dev->paused = pause != 0;
    if (!dev->paused) fill(dev->stream, pa_stream_writable_size(dev->stream));
    pa_operation *o = pa_stream_cork(dev->stream, dev->paused ? 1 : 0, nullptr, nullptr);
    if (o) pa_operation_unref(o);
  }
  pa_threaded_mainloop_unlock(dev->loop);
}

void sd_pa_close() {
  if (dev) free_device();
}

#else

bool sd_pa_init(int, int, own_word_sink, bool) { return false; }
void sd_pa_lock() {}
void sd_pa_unlock() {}
void sd_pa_pause(int) {}
void sd_pa_close() {}

#endif
