/*
 * Turns a sound server's latency answers into a running word on how many output samples have been
 * heard. A worker thread runs the server's main loop, where a timer sends a request and the
 * answer's callback makes a word of it; the reader picks one from those kept. The two sides meet
 * in a ring of words under word_lock. An open own device is asked directly and bypasses the ring.
 * The request state is freed only after the worker has been joined.
 */
#include "music/heard_server.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "music/heard.h"
#include "music/mzx.h"
#include "sound/mixing.h"  // output_rate
#include "sound/own_device.h"

#if ULV_HAVE_PULSE
#include <pulse/pulseaudio.h>
#include <unistd.h>
#endif

bool heard_server_word(uint32_t sent_us, uint32_t mixed_sent, uint32_t answered_us, uint32_t mixed_answered,
                       uint64_t latency_us, server_word &out) {
  const uint32_t took_us = answered_us - sent_us;  // wraps like the clock
  if (took_us > max_answer_us || mixed_answered != mixed_sent) return false;
  out.at_us = sent_us + took_us / 2;
  // Signed, because the latency can exceed what was mixed, as just after the start: at a rate of
  // 44100, 1000 samples mixed and 50000 us of latency give 1000 - 2205 = -1205.
  out.heard = int64_t(mixed_answered) - int64_t(latency_us * uint64_t(output_rate) / 1000000);
  return true;
}

namespace {

std::mutex word_lock;
server_word words[server_words_kept];
size_t word_count = 0;  // words kept so far, the newest at (word_count - 1) % server_words_kept

// Only the count goes back to 0: the old slots keep their contents, but reading takes no more than
// word_count of them.
void forget() {
  std::lock_guard<std::mutex> g(word_lock);
  word_count = 0;
}

}  // namespace

server_word least_heard(const server_word *w, size_t count) {
  server_word out = w[count - 1];  // the newest: its time
  for (size_t i = 0; i + 1 < count; i++) {
    // The signed difference stays right when the clock wraps between two words. At a rate of
    // 44100, a word of 10000 from 200000 us earlier is carried to 18820 and wins over a newest
    // word of 19500.
    const int64_t since_us = int64_t(int32_t(out.at_us - w[i].at_us));
    const int64_t then = w[i].heard + since_us * output_rate / 1000000;
    if (then < out.heard) out.heard = then;
  }
  return out;
}

bool heard_server_latest(server_word &out) {
  // The own stream's word is its owner's: exact, the newest alone.
  if (sd_own_open()) return sd_own_heard(out.at_us, out.heard);
  std::lock_guard<std::mutex> g(word_lock);
  if (word_count == 0) return false;
  const size_t n = word_count < server_words_kept ? word_count : server_words_kept;
  server_word in_order[server_words_kept];
  // Unrolls the ring oldest first, as least_heard takes the last entry for the newest: with
  // word_count 10 the slots are read as 2..7, 0, 1.
  for (size_t i = 0; i < n; i++) in_order[i] = words[(word_count - n + i) % server_words_kept];
  out = least_heard(in_order, n);
  return true;
}

#if ULV_HAVE_PULSE

namespace {

constexpr pa_usec_t ask_every_us = 200000;

void keep(const server_word &w) {
  std::lock_guard<std::mutex> g(word_lock);
  words[word_count++ % server_words_kept] = w;
}

struct asker {
  pa_mainloop *loop = nullptr;
  pa_context *context = nullptr;
  pa_operation *pending = nullptr;
  std::string pid;
  uint32_t sent_us = 0, mixed_sent = 0;
  bool found = false;
  uint64_t latency_us = 0;
};

std::thread worker;
std::atomic<bool> stopping{false};
asker *current = nullptr;  // the worker's, freed by heard_server_stop after it ended

void on_sink_input(pa_context *, const pa_sink_input_info *info, int eol, void *data) {
  asker &a = *static_cast<asker *>(data);
  if (!eol) {
    const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (pid && a.pid == pid && !info->corked) {
      a.found = true;
      a.latency_us = info->buffer_usec + info->sink_usec;
    }
    return;
  }
  // The clock is read before the count here but after it in on_timer, so the two counts enclose
  // the two times and a block counted between the time readings shows as a difference.
  const uint32_t answered_us = heard_now_us(), mixed_answered = mzx_samples_mixed();
  server_word w;
  if (a.found && heard_server_word(a.sent_us, a.mixed_sent, answered_us, mixed_answered, a.latency_us, w))
    keep(w);
}

void on_timer(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *data) {
  asker &a = *static_cast<asker *>(data);
  // One request at a time: while an answer is outstanding this turn sends none, so found and
  // latency_us belong to a single list.
  if (a.pending && pa_operation_get_state(a.pending) != PA_OPERATION_RUNNING) {
    pa_operation_unref(a.pending);
    a.pending = nullptr;
  }
  if (!a.pending && pa_context_get_state(a.context) == PA_CONTEXT_READY) {
    a.found = false;
    a.mixed_sent = mzx_samples_mixed();
    a.sent_us = heard_now_us();
    a.pending = pa_context_get_sink_input_info_list(a.context, on_sink_input, &a);
  }
  pa_context_rttime_restart(a.context, event, pa_rtclock_now() + ask_every_us);
}

// Leaves the context and the loop alive on return, since heard_server_stop may still wake the
// loop; it frees both after the join.
void ask(asker *a) {
  pa_mainloop_api *api = pa_mainloop_get_api(a->loop);
  pa_time_event *timer = pa_context_rttime_new(a->context, pa_rtclock_now() + ask_every_us, on_timer, a);
  while (!stopping.load()) {
    if (pa_mainloop_iterate(a->loop, 1, nullptr) < 0) break;
    const pa_context_state_t s = pa_context_get_state(a->context);
    if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) break;  // the server went away: no more words
  }
  api->time_free(timer);
  if (a->pending) pa_operation_unref(a->pending);
  a->pending = nullptr;
  pa_context_disconnect(a->context);
}

}  // namespace

bool heard_server_start() {
  if (sd_own_open()) return true;  // the device itself tells
  if (worker.joinable()) return true;
  auto *a = new asker;
  a->pid = std::to_string(getpid());
  a->loop = pa_mainloop_new();
  a->context = a->loop ? pa_context_new(pa_mainloop_get_api(a->loop), "ulvenrak heard clock") : nullptr;
  // The server the sound goes to: the same rules as SDL's driver (PULSE_SERVER,
  // the user's configuration), never starting one.
  if (!a->context || pa_context_connect(a->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    if (a->context) pa_context_unref(a->context);
    if (a->loop) pa_mainloop_free(a->loop);
    delete a;
    return false;
  }
  stopping = false;
  current = a;
  worker = std::thread(ask, a);
  return true;
}

void heard_server_stop() {
  if (worker.joinable()) {
    // Set before the wakeup: a worker woken first could still read false and block in the loop
    // again until its next timer.
    stopping = true;
    pa_mainloop_wakeup(current->loop);  // the loop lives until the worker has ended
    worker.join();
    pa_context_unref(current->context);
    pa_mainloop_free(current->loop);
    delete current;
    current = nullptr;
  }
  forget();
}

#else

bool heard_server_start() { return false; }
void heard_server_stop() { forget(); }

#endif
