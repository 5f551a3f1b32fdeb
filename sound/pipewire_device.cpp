// The demo's own PipeWire device (see own_device.h): one playback stream,
// inactive until unpaused, whose buffers are filled on PipeWire's data
// thread, as each graph cycle asks, from whole 2048-sample blocks of
// mix_newhand; after each buffer the stream's timing (the graph's delay to
// the device and what is queued) becomes the word on what is heard.
#include "sound/pipewire_device.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "sound/mixer.h"
#include "sound/sd.h"

#if ULV_HAVE_PIPEWIRE
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

namespace {

constexpr uint32_t block_samples = 2048;  // one mix_newhand call

// The stream's state events run on the thread loop's thread, under its lock;
// its buffers are filled on the data thread, under `mixing` (the device's
// lock, SDL_LockAudio's role). What two threads touch is atomic or under
// `mixing`, so that the order of every write is plain to a thread checker,
// which cannot see into the library's own locking.
struct device {
  pw_thread_loop *loop = nullptr;
  pw_context *context = nullptr;
  pw_core *core = nullptr;
  std::atomic<pw_stream *> stream{nullptr};  // read on the data thread
  spa_hook listener{};
  int32_t rate = 44100;  // Hz
  bool active = false;   // unpaused
  std::atomic<pw_stream_state> state{PW_STREAM_STATE_UNCONNECTED};
  int16_t block[block_samples] = {};  // the last block mixed
  uint32_t block_left = 0;            // its samples not yet handed on, at its end
  int64_t handed = 0;                 // samples handed to the stream
  own_word_sink keep = nullptr;       // where the words go
};
device *dev = nullptr;
std::mutex mixing;

int64_t monotonic_ns() {
  using namespace std::chrono;  // steady_clock is CLOCK_MONOTONIC, PipeWire's clock
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// n samples of the mixed sound, in order, from whole blocks.
void take(int16_t *out, uint32_t n) {
  while (n > 0) {
    if (dev->block_left == 0) {
      mix_newhand(nullptr, reinterpret_cast<uint8_t *>(dev->block), int(sizeof dev->block));
      dev->block_left = block_samples;
    }
    const uint32_t k = n < dev->block_left ? n : dev->block_left;
    std::memcpy(out, dev->block + (block_samples - dev->block_left), k * sizeof(int16_t));
    dev->block_left -= k;
    out += k;
    n -= k;
  }
}

// One buffer filled with what one graph cycle asks for, and queued.
void fill(pw_buffer *b) {
  spa_data &d = b->buffer->datas[0];
  // requested is 0 where the graph does not say: then half a block.
  const uint64_t asked = b->requested ? b->requested : block_samples / 2;
  uint32_t n = d.data ? d.maxsize / sizeof(int16_t) : 0;
  if (asked < n) n = uint32_t(asked);
  take(static_cast<int16_t *>(d.data), n);
  d.chunk->offset = 0;
  d.chunk->stride = sizeof(int16_t);
  d.chunk->size = n * sizeof(int16_t);
  b->size = n;  // queued counts samples
  pw_stream_queue_buffer(dev->stream, b);
  dev->handed += n;
}

// The sample heard now: the next one to be handed on is heard after what
// the stream still queues and buffers and the graph's delay to the device,
// all counted from when the graph took its timing.
void tell() {
  pw_time t{};
  if (pw_stream_get_time_n(dev->stream, &t, sizeof t) < 0 || t.rate.denom == 0) return;
  const int64_t now_ns = monotonic_ns();
  const int64_t graph_delay_ns = t.delay * int64_t(t.rate.num) * 1000000000 / int64_t(t.rate.denom);
  const int64_t until_heard_ns = graph_delay_ns - (now_ns - t.now);
  const int64_t heard =
      dev->handed - int64_t(t.queued) - int64_t(t.buffered) - until_heard_ns * dev->rate / 1000000000;
  dev->keep(uint32_t(now_ns / 1000), heard);
}

// One buffer for the graph's cycle now running, with what it asks for. One
// only: a buffer filled ahead for a later cycle would hold the cycle's
// length of the time it was filled, and where the graph's cycle shrinks
// meanwhile, what lies beyond the new length would never be played.
void on_process(void *) {
  const std::lock_guard<std::mutex> g(mixing);
  if (pw_buffer *b = pw_stream_dequeue_buffer(dev->stream)) fill(b);
  tell();
}

void on_state(void *, pw_stream_state, pw_stream_state state, const char *) {
  dev->state = state;
  pw_thread_loop_signal(dev->loop, false);
}

pw_stream_events make_events() {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = on_state;
  e.process = on_process;
  return e;
}
const pw_stream_events events = make_events();

// Destroys the stream and the connection while the loop runs, then ends it.
void free_device() {
  if (dev->loop) pw_thread_loop_lock(dev->loop);
  if (dev->stream) pw_stream_destroy(dev->stream);
  if (dev->core) pw_core_disconnect(dev->core);
  if (dev->loop) pw_thread_loop_unlock(dev->loop);
  if (dev->loop) pw_thread_loop_stop(dev->loop);
  if (dev->context) pw_context_destroy(dev->context);
  if (dev->loop) pw_thread_loop_destroy(dev->loop);
  delete dev;
  dev = nullptr;
}

// The stream connected and its format agreed (paused), within timeout_ms;
// under the lock, the loop running.
bool connect_stream(int timeout_ms) {
  pw_properties *props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                           PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME, "ulvenrak", nullptr);
  pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%d", block_samples, dev->rate);
  dev->stream = pw_stream_new(dev->core, "ulvenrak", props);
  if (!dev->stream) return false;
  pw_stream_add_listener(dev->stream, &dev->listener, &events, nullptr);
  uint8_t pod[1024];
  spa_pod_builder builder{};
  spa_pod_builder_init(&builder, pod, sizeof pod);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16_LE;
  info.rate = uint32_t(dev->rate);
  info.channels = 1;
  info.position[0] = SPA_AUDIO_CHANNEL_MONO;
  const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_INACTIVE | PW_STREAM_FLAG_RT_PROCESS);
  if (pw_stream_connect(dev->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) return false;
  const int64_t give_up_ns = monotonic_ns() + int64_t(timeout_ms) * 1000000;
  while (dev->state != PW_STREAM_STATE_PAUSED) {
    const int64_t left_ns = give_up_ns - monotonic_ns();
    if (dev->state == PW_STREAM_STATE_ERROR || left_ns <= 0) return false;
    pw_thread_loop_timed_wait(dev->loop, int(left_ns / 1000000000) + 1);
  }
  return true;
}

}  // namespace

bool sd_pw_init(int rate, int timeout_ms, own_word_sink keep, bool) {
  if (dev) return true;
  static const bool library = (pw_init(nullptr, nullptr), true);
  (void)library;
  dev = new device;
  dev->rate = rate;
  dev->keep = keep;
  dev->loop = pw_thread_loop_new("ulvenrak sound", nullptr);
  bool ok = dev->loop != nullptr;
  if (ok) {
    dev->context = pw_context_new(pw_thread_loop_get_loop(dev->loop), nullptr, 0);
    ok = dev->context != nullptr && pw_thread_loop_start(dev->loop) == 0;
  }
  if (ok) {
    pw_thread_loop_lock(dev->loop);
    // The daemon the environment names (PIPEWIRE_REMOTE, PIPEWIRE_RUNTIME_DIR,
    // XDG_RUNTIME_DIR); none is started for us.
    dev->core = pw_context_connect(dev->context, nullptr, 0);
    ok = dev->core != nullptr && connect_stream(timeout_ms);
    pw_thread_loop_unlock(dev->loop);
  }
  if (!ok) free_device();
  return ok;
}

void sd_pw_lock() { mixing.lock(); }
void sd_pw_unlock() { mixing.unlock(); }

void sd_pw_pause(int pause) {
  pw_thread_loop_lock(dev->loop);
  if (dev->active == (pause != 0)) {
    dev->active = pause == 0;
    pw_stream_set_active(dev->stream, dev->active);
  }
  pw_thread_loop_unlock(dev->loop);
}

void sd_pw_close() {
  if (dev) free_device();
}

#else

bool sd_pw_init(int, int, own_word_sink, bool) { return false; }
void sd_pw_lock() {}
void sd_pw_unlock() {}
void sd_pw_pause(int) {}
void sd_pw_close() {}

#endif
