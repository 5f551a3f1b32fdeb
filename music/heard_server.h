// The word on what is heard. Where one of the demo's own sound devices plays
// (sound/own_device.h) it is that device's, from its stream's timing.
// Otherwise, where SDL's device plays through a PulseAudio server
// (PulseAudio, or PipeWire's PulseAudio server), the server's: a thread
// of its own asks the server five times a second for the latency of this
// program's playback stream (the sound queued in the server for it plus the
// sink's own delay) and turns it into the output sample heard then: what
// the callbacks had mixed when the server answered, less that latency.
//
// SDL 1.2 cannot be asked for its latency, and its driver's stream is not
// ours to ask; the server names it by this program's process id. Built
// without a PulseAudio client, or with no server, no stream of ours or no
// answer, there is no word and the frame loop keeps to the callbacks'
// bounds (music/heard.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct server_word {
  uint32_t at_us;  // heard_now_us() when the samples below were heard
  int64_t heard;   // output samples heard by then
};

// Starts asking (nothing to start where an own device tells); false where
// this build has no PulseAudio client or the server cannot be reached. Call
// once, after the audio device is open.
bool heard_server_start();
// Stops asking, waits for the thread to end and forgets the words.
void heard_server_stop();
// An own device's newest word as it stands. Else the word for the newest
// answer's time, from the last server_words_kept
// answers (1.6 s): the least heard of them, each carried forward at the
// output rate. What the callbacks count as mixed can run ahead of what the
// server has been given (a driver that passes the sound on through a
// buffer of its own, as SDL 1.2 on top of SDL 2 does, by up to a block),
// which makes a word say more is heard than is; never less. A stall in the
// sound shows at once, as every word after it says less. False when there
// is no word yet.
constexpr size_t server_words_kept = 8;
bool heard_server_latest(server_word &out);
// That choice: w holds count > 0 words, oldest first.
server_word least_heard(const server_word *w, size_t count);

// One answer turned into a word: `latency_us` from the server for a request
// sent at sent_us when `mixed_sent` samples had been mixed, answered at
// answered_us with `mixed_answered` mixed. The server measured somewhere in
// between, so the word is taken at the midpoint; an answer that took longer
// than max_answer_us, or during which a block was mixed (then the server
// may or may not have had it), gives none (false).
constexpr uint32_t max_answer_us = 4000;
bool heard_server_word(uint32_t sent_us, uint32_t mixed_sent, uint32_t answered_us, uint32_t mixed_answered,
                       uint64_t latency_us, server_word &out);
