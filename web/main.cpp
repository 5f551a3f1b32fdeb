// The demo in a web page. Start-up is the native demo's up to the start of
// the music, which waits for the page's start control (browsers start sound
// only after a gesture); then the frame loop runs one pass per animation
// frame of the browser, through the same frame_pass as the native loop.
//
// Where the browser gives no sound (blocked, no device), the player is
// driven by a clock of its own: mix_newhand in blocks of 2048 samples at the
// pace of SDL_GetTicks, as SDL's dummy audio driver does for the native demo,
// so the picture keeps in time, silently.
//
// While the device plays, each picture shows the song at the sound heard
// when it reaches the screen, read from the audio context's clock and the
// times SDL scheduled its blocks at (page_heard_sample), as the native demo
// does from its callbacks' timing; on the own clock, the position last mixed.
//
// While the page is hidden the showing pauses, sound and picture together,
// and goes on where it was when the page is shown again; the own clock never
// catches up more than five blocks (232 ms) in one pass.
//
// Calls from the page (index.html): web_start, web_sound_on, web_sound_off,
// web_hide, web_show, web_position; from the wrapped SDL library:
// web_samples_mixed.
// Calls to the page: page_ready, page_state, page_frame_time, page_error.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <algorithm>

#include "core/frame_loop.h"
#include "core/screen.h"
#include "core/showing.h"
#include "core/timeline.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "sound/mixing.h"  // output_rate
#include "sound/sd.h"

// clang-format off
// The page learns what SDL's audio device is (a Web Audio context, or none).
EM_JS(void, page_ready, (int have_device), {
  Module.audioContext = (have_device && typeof SDL !== 'undefined' && SDL.audioContext) || null;
  if (Module.onReady) Module.onReady();
});
// Mended: this SDL asks a paused device for data all the same (on every
// main-loop pass, and throws the data away), which would run the player at
// many times its speed; patched here, a paused device runs no callback, as
// with SDL elsewhere. Returns 0 when the library has not the parts this
// patches (another emscripten): the page must not play then.
EM_JS(int, page_quiet_when_paused, (), {
  if (typeof SDL === 'undefined' || !SDL.audio || typeof SDL.audio.queueNewAudioData !== 'function' ||
      typeof SDL.audio.paused !== 'boolean') return 0;
  const fill = SDL.audio.queueNewAudioData;
  SDL.audio.queueNewAudioData = function() { if (SDL.audio && !SDL.audio.paused) fill(); };
  return 1;
});
// The screen surface lives in the program's memory and only the program
// writes it, so locking it need not read the canvas back (the costly default).
// Returns 0 when the library has no such setting (another emscripten).
EM_JS(int, page_screen_write_only, (), {
  if (typeof SDL === 'undefined' || !SDL.defaults || typeof SDL.defaults.discardOnLock !== 'boolean') return 0;
  SDL.defaults.discardOnLock = true;
  return 1;
});
// The heard sound, from the audio context's clock. Each block SDL hands to
// Web Audio is kept with the context time it is scheduled at and the output
// sample it starts with (mzx_samples_mixed's count), the last 64 of them
// (3 s). Returns 0 when the library has not the part this wraps.
EM_JS(int, page_heard_setup, (), {
  if (typeof SDL === 'undefined' || !SDL.audio || typeof SDL.audio.pushAudio !== 'function') return 0;
  const push = SDL.audio.pushAudio;
  SDL.audio.pushAudio = function(ptr, bytes) {
    const before = SDL.audio.nextPlayTime;
    push(ptr, bytes);
    const h = Module.heard;
    if (!h || SDL.audio.nextPlayTime === before) return;  // not scheduled (paused, or an error)
    const n = bytes / SDL.audio.bytesPerSample / SDL.audio.channels;
    h.blocks.push({ time: SDL.audio.nextPlayTime - SDL.audio.bufferDurationSecs,
                    first: Module['_web_samples_mixed']() - n, n: n });
    if (h.blocks.length > 64) h.blocks.shift();
    if (!h.moved) h.moved = performance.now();
  };
  // A clock that stands still while its context runs (WebKit's, for most
  // of a second soon after sound begins, while its output pipeline fills;
  // again on a busy machine) then leaps ahead, past the blocks scheduled by
  // then. So for the first 1.5 s of the clock, and while it stands still
  // for more than 50 ms and 1.5 s of its time after that, 1.9 s of blocks
  // are kept scheduled instead of 0.28 s. The picture follows the heard
  // sound, so it does not run ahead with them. Once the clock has stood
  // still, 0.56 s are kept scheduled from then on (12 blocks instead of 5).
  const fill = SDL.audio.queueNewAudioData;
  SDL.audio.queueNewAudioData = function() {
    const h = Module.heard, ctx = SDL.audioContext;
    if (h && h.blocks.length) {
      const t = ctx.currentTime, now = performance.now();
      if (t !== h.clock || ctx.state !== 'running') { h.clock = t; h.clockMoved = now; }
      if (now - h.clockMoved > 50) { h.deepUntil = Infinity; Module.heardClockStood = true; }
      else if (h.deepUntil === Infinity) h.deepUntil = t + 1.5;
      const want = t < h.deepUntil ? 40 : Module.heardClockStood ? 12 : 5;
      // Deeper a few blocks a call: mixing 1.9 s at once holds the page for
      // over half a second in an engine slow to start its code (WebKit's),
      // and no picture is drawn meanwhile.
      const queued = Math.ceil((SDL.audio.nextPlayTime - t - SDL.audio.bufferingDelay) / SDL.audio.bufferDurationSecs);
      SDL.audio.numSimultaneouslyQueuedBuffers = Math.min(want, Math.max(5, queued + 3));
    }
    fill();
  };
  return 1;
});
// The least the output path can delay the sound, from the audio clock
// alone: nothing is heard before the context has rendered it, and sound is
// heard no faster than it plays. So at page time s the heard context time is
// at most min over r <= s of (currentTime at r + (s - r)), and the context
// runs at least currentTime(s) - s - min(currentTime(r) - r) ahead of the
// ear. An engine whose output fills ahead in a burst as it starts (WebKit's
// leaps some 60 ms within 30 ms, while reporting no output latency) shows
// its delay so; a clock that runs steadily from the start shows next to
// none. currentTime moves in steps, so a reading lags the clock by up to a
// step: each 100 ms of readings counts by its freshest, currentTime - s at
// its most, on both sides of the difference. The context is read every
// 10 ms from when it runs for 3 s of its time, and the floor is the most of
// that (held then: against the page clock the audio clock drifts some
// 0.2 ms a second); it is learnt again each time the context runs again.
// Module.outputFloor: { floor (s), early: min over the past windows of their
// freshest currentTime - s, first: the context time the watch began at,
// win: the open window (its first page time, ms, and its freshest reading) }.
EM_JS(void, page_heard_watch_setup, (), {
  const ctx = typeof SDL !== 'undefined' && SDL.audioContext;
  if (!ctx) return;
  const fresh = () => ({ floor: 0, early: Infinity, first: null, win: null });
  Module.outputFloor = fresh();
  let timer = null;
  const look = () => {
    const w = Module.outputFloor, t = ctx.currentTime, now = performance.now();
    if (ctx.state !== 'running' || !(t > 0)) return;
    if (w.first === null) w.first = t;
    if (t - w.first > 3) { clearInterval(timer); timer = null; return; }
    const v = t - now / 1000;
    if (!w.win) w.win = { at: now, most: v };
    else if (now - w.win.at < 100) w.win.most = Math.max(w.win.most, v);
    else {
      w.early = Math.min(w.early, w.win.most);
      w.floor = Math.max(w.floor, w.win.most - w.early);
      w.win = { at: now, most: v };
    }
  };
  const watch = () => { if (timer === null) timer = setInterval(look, 10); };
  ctx.addEventListener('statechange', () => {
    if (ctx.state !== 'running') Module.outputFloor = fresh();
    watch();
  });
  watch();
});
// Forgets the blocks (a new showing, or the device taking over again).
EM_JS(void, page_heard_reset, (), {
  Module.heard = { blocks: [], last: -Infinity, raw: -Infinity, moved: 0, now: 0, frame: 1000 / 60,
                   omits: null, clock: -1, clockMoved: 0, deepUntil: Infinity };
  if (typeof SDL !== 'undefined' && SDL.audio) SDL.audio.numSimultaneouslyQueuedBuffers = 5;
});
// The page clock stops counting for the heard sound (hidden page): no
// stretch of page time before this counts as the audio clock standing still.
EM_JS(void, page_heard_pause, (), {
  const h = Module.heard;
  if (h) { h.now = 0; h.moved = h.blocks.length ? performance.now() : 0; }
});
// The output sample heard when a picture drawn ahead_us microseconds from
// now reaches the screen: the audio clock at that moment (the output
// timestamp's context time carried forward to it, less the context's base
// and output latency where the timestamp leaves them out: that is so where
// the timestamp, carried forward to now, gives the context's current time
// rather than a time that much earlier), in the block scheduled there. A
// picture is on the screen about one animation frame after it is drawn, and
// a frame is drawn at the animation frame nearest its start, not the first
// one after it: the estimate looks half an animation frame further still.
// Never steps back and never passes `mixed` (nothing is heard that was not
// mixed). Where the clock stands still for more than 250 ms (an engine
// filling its output, a busy machine), the estimate follows the page's
// time instead; then, ahead of the sound, it goes on at half speed until the
// sound comes level, and behind it, at up to twice the speed (a leap of more
// than a second is taken at once). One second before sample 0 with no block
// scheduled yet.
EM_JS(double, page_heard_sample, (int ahead_us, double mixed), {
  const h = Module.heard, ctx = SDL.audioContext, rate = SDL.audio.freq;
  const now = performance.now();
  const step = h.now ? now - h.now : 0;  // ms since the last call
  h.now = now;
  if (step > 0 && step < 100) h.frame += (step - h.frame) / 8;
  if (!h.blocks.length) return h.last === -Infinity ? -rate : h.last;
  const at = now + ahead_us / 1000 + 1.5 * h.frame;  // ms, page clock
  const latency = (ctx.outputLatency || 0) + (ctx.baseLatency || 0);  // s, from the context to the ear
  let t;
  const ts = typeof ctx.getOutputTimestamp === 'function' ? ctx.getOutputTimestamp() : null;
  // A pair whose page time lies ahead of now (WebKit's) cannot be carried
  // forward: the current time is taken as the time at this call then.
  if (ts && ts.performanceTime > 0 && ts.performanceTime <= now + 1 && ts.contextTime > 0) {
    // The pair at now against the current time: the latency apart where the
    // pair includes it (Chromium's), level where it does not (Firefox's,
    // which moves both its times back by the output latency).
    const apart = ctx.currentTime - (ts.contextTime + (now - ts.performanceTime) / 1000);
    if (latency > 0 && apart > latency / 2) h.omits = false;
    else if (h.omits === null && latency > 0) h.omits = true;
    t = ts.contextTime + (at - ts.performanceTime) / 1000 - (h.omits ? latency : 0);
  } else {
    t = ctx.currentTime + (at - now) / 1000 - latency;
  }
  const floor = Module.outputFloor ? Module.outputFloor.floor : 0;
  t = Math.min(t, ctx.currentTime + (at - now) / 1000 - floor);  // never less delay than the floor
  let raw = h.blocks[0].first - 1;  // before the oldest block kept: nothing of them heard
  for (let i = h.blocks.length - 1; i >= 0; i--) {
    const b = h.blocks[i];
    if (b.time <= t) { raw = b.first + Math.min((t - b.time) * rate, b.n); break; }
  }
  if (raw > h.raw) { h.raw = raw; h.moved = now; }
  const perMs = rate / 1000;
  const target = now - h.moved > 250 ? Math.max(raw, h.last + step * perMs) : raw;
  let est;
  if (h.last === -Infinity || target - h.last > rate) est = target;
  else if (target >= h.last) est = Math.min(target, h.last + 2 * step * perMs);
  else est = h.last + step * perMs / 2;
  est = Math.max(Math.min(est, mixed), h.last);
  h.last = est;
  return Math.floor(est);
});
EM_JS(void, page_state, (const char *state), {
  if (Module.onState) Module.onState(UTF8ToString(state));
});
// Milliseconds of a pass that computed a frame: compute_frame, and the
// conversion with the flip (which copies the surface into the canvas).
EM_JS(void, page_frame_time, (double compute_ms, double present_ms), {
  if (Module.onFrameTime) Module.onFrameTime(compute_ms, present_ms);
});
EM_JS(void, page_error, (const char *message), {
  if (Module.onError) Module.onError(UTF8ToString(message));
});
// clang-format on

namespace {

enum class phase { ready, starting, playing, ended };

// ---- State -----------------------------------------------------------------
phase web_phase = phase::ready;
frame_loop loop;
bool have_device = false;            // SDL opened its (Web Audio) device
bool heard_clock = false;            // the page can tell the sound heard from the audio clock
bool sound_on = false;               // the device, not the own clock, drives the player
bool played = false;                 // a showing has begun (so a start restarts)
bool hidden = false;                 // the page is hidden: the showing waits
Uint32 hidden_at = 0;                // SDL_GetTicks() when it was hidden
Uint32 clock_start = 0;              // SDL_GetTicks() when the own clock began
uint64_t clock_blocks = 0;           // block times the own clock has passed since then
                                     // (mixed, or let go when it fell behind)
int16_t clock_block[2048];           // where those blocks go (nowhere audible)
// ----------------------------------------------------------------------------

constexpr int clock_block_samples = 2048;  // the device's block
// Most blocks the own clock mixes in one pass (5 * 2048 samples, 232 ms).
// A page whose animation frames stopped for longer (a busy or throttled
// browser) goes on where it stood instead of replaying the time it missed.
constexpr uint64_t clock_catch_up_blocks = 5;

// The own clock: every block whose start time has come is mixed, the first
// at once, as a device that starts playing a block when it asks for it; at
// most clock_catch_up_blocks in a pass: the time of the blocks beyond those
// is let go (counted, not mixed), so the song goes on where it stood.
void own_clock() {
  const uint64_t elapsed_ms = SDL_GetTicks() - clock_start;
  const uint64_t due = elapsed_ms * output_rate / (1000 * clock_block_samples) + 1;
  if (due > clock_blocks + clock_catch_up_blocks) clock_blocks = due - clock_catch_up_blocks;
  for (; clock_blocks < due; clock_blocks++)
    mix_newhand(nullptr, reinterpret_cast<uint8_t *>(clock_block), sizeof clock_block);
}

// The frame loop's clock while the device plays: the sound heard.
int64_t heard_sample(int32_t ahead_us) {
  return int64_t(page_heard_sample(ahead_us, double(mzx_samples_mixed())));
}

// The device drives the player from now on (true) or the own clock does:
// the frame loop follows the heard sound, or SDL_GetTicks from the frame it
// stands at.
void follow_device(bool device) {
  if (device && heard_clock) {
    page_heard_reset();
    loop.heard_sample = heard_sample;
  } else if (loop.heard_sample) {
    loop.heard_sample = nullptr;
    loop.start_ticks = SDL_GetTicks() - Uint32(std::max(0, demo_time_at(loop.heard)) * 20);
  }
}

void drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

// A showing after the first: the device paused (no callback runs while the
// player is reset), everything the last showing changed back to how a fresh
// start has it, the screen black and the frame loop new.
void restart() {
  SDL_PauseAudio(1);
  showing_begin(have_device);  // the module loaded at start-up loads again
  clear_screen(loop.screen);
  SDL_Surface *screen = loop.screen;
  loop = frame_loop{};
  loop.screen = screen;
  loop.now_ms = emscripten_get_now;
}

void end_showing() {
  SDL_PauseAudio(1);
  web_phase = phase::ended;
  page_state("ended");
}

// One animation frame of the browser.
void web_pass() {
  if (web_phase == phase::ready || web_phase == phase::ended || hidden) {
    drain_events();  // nothing plays: keys and clicks have nothing to stop
    return;
  }
  if (!sound_on) own_clock();
  if (web_phase == phase::starting) {
    // The start-up wait of the native demo, one look per animation frame:
    // the reset position is negative, hence huge as unsigned.
    if (uint32_t(mzx_position()) > 100) return;
    loop.start_ticks = SDL_GetTicks();
    web_phase = phase::playing;
  }
  const bool go_on = frame_pass(loop);
  if (loop.computed) page_frame_time(loop.compute_ms, loop.present_ms);
  if (!go_on) end_showing();
}

}  // namespace

extern "C" {

// Starts a showing (from the start, also after an earlier one). with_sound:
// the page has the audio context running, so the device plays the music;
// otherwise the own clock drives it silently.
EMSCRIPTEN_KEEPALIVE void web_start(int with_sound) {
  if (web_phase == phase::starting || web_phase == phase::playing) return;
  if (played) restart();
  played = true;
  drain_events();  // the click or key that started the showing does not end it
  sound_on = with_sound && have_device;
  loop.heard_sample = nullptr;
  follow_device(sound_on);
  clock_start = SDL_GetTicks();
  clock_blocks = 0;
  web_phase = phase::starting;
  page_state("playing");
  if (sound_on && !hidden) {
    mzx_start(50);
  } else {
    mzx_rate = 50;  // what mzx_start sets, without unpausing the device
  }
}

// The page got the audio context running during a showing: the device takes
// over from the own clock where it stands.
EMSCRIPTEN_KEEPALIVE void web_sound_on() {
  if (sound_on || !have_device) return;
  sound_on = true;
  follow_device(true);
  if ((web_phase == phase::starting || web_phase == phase::playing) && !hidden) SDL_PauseAudio(0);
}

// The audio context stopped running during a showing (the device went away,
// the system took it): the own clock takes over from the device where it
// stands, so the picture goes on, silently.
EMSCRIPTEN_KEEPALIVE void web_sound_off() {
  if (!sound_on) return;
  SDL_PauseAudio(1);
  sound_on = false;
  follow_device(false);
  clock_start = SDL_GetTicks();
  clock_blocks = 0;
}

// The page is hidden: the showing pauses, the device or the own clock with
// the frame loop. The page suspends the audio context, which keeps the
// blocks it holds for when it runs again.
EMSCRIPTEN_KEEPALIVE void web_hide() {
  if (hidden) return;
  hidden = true;
  hidden_at = SDL_GetTicks();
  if (sound_on) SDL_PauseAudio(1);
  if (loop.heard_sample) page_heard_pause();
}

// The page is shown again: the showing goes on where it was, its clocks
// moved on by the time it was hidden.
EMSCRIPTEN_KEEPALIVE void web_show() {
  if (!hidden) return;
  hidden = false;
  const Uint32 away = SDL_GetTicks() - hidden_at;  // ms
  clock_start += away;
  loop.start_ticks += away;
  if (loop.heard_sample) page_heard_pause();
  if (sound_on && (web_phase == phase::starting || web_phase == phase::playing)) SDL_PauseAudio(0);
}

// The song position the frame loop last read.
EMSCRIPTEN_KEEPALIVE int web_position() { return loop.last_position; }

// Samples the audio callback has written since the showing began.
EMSCRIPTEN_KEEPALIVE double web_samples_mixed() { return double(mzx_samples_mixed()); }

}  // extern "C"

int main() {
  std::puts("\n ULVENRAK by Vok & Morvellan");
  if (showing_load() != 0) {
    std::puts("Problem loading datas");
    page_error("The demo's data files could not be loaded.");
    return 1;
  }

  SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
  have_device = mzx_init();  // Web Audio; without it the mixer alone
  if (!showing_begin(have_device)) {
    std::fprintf(stderr, "data/tehas2.mod: %s\n", pt_errorstr);
    page_error("The demo's music file could not be read.");
    return 1;
  }
  // Without its mends this SDL would run the player at many times its speed
  // or read the canvas back on every frame: refuse to play instead.
  if ((have_device && !page_quiet_when_paused()) || !page_screen_write_only()) {
    std::fputs("emscripten's SDL has changed: the page's mends of it no longer apply\n", stderr);
    page_error("This build of the demo does not fit its SDL library (the page's mends of it "
               "no longer apply); it cannot play.");
    return 1;
  }
  // Where the library's scheduling cannot be followed (another emscripten),
  // the picture shows the position last mixed, as on the own clock.
  heard_clock = have_device && page_heard_setup();
  if (heard_clock) page_heard_watch_setup();
  // The browser's surface is 32 bits per pixel whatever depth is asked for;
  // the conversion pass writes either.
  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE);
  if (!screen) {
    page_error("The demo cannot draw in this page.");
    return 1;
  }
  SDL_WM_SetCaption("Ulvenrak by Vok & Morvellan", nullptr);
  SDL_ShowCursor(0);
  clear_screen(screen);
  present(screen);  // the black screen until the start
  loop.screen = screen;
  loop.now_ms = emscripten_get_now;

  emscripten_set_main_loop(web_pass, 0, 0);  // once per animation frame
  page_ready(have_device);
  page_state("ready");
  return 0;
}
