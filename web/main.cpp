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

#include <algorithm>
#include <cstdio>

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
// The web library's SDL asks a paused device for data all the same (on every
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

// The heard sound, from the audio context's clock (web/page_clock.js, a
// JavaScript library linked into the page).
extern "C" {
// Wraps SDL's scheduling of its blocks to keep them with their context
// times, and to keep more scheduled while the clock stands still. Returns 0
// when the library has not the parts this wraps.
int page_heard_setup();
// Starts the watch of the output's floor (the least delay the audio clock
// shows), learnt again each time the context runs again.
void page_heard_watch_setup();
// Forgets the blocks (a new showing, or the device taking over again).
void page_heard_reset();
// The page clock stops counting for the heard sound (hidden page).
void page_heard_pause();
// The output sample heard when a picture drawn ahead_us microseconds from
// now reaches the screen; never steps back, never passes mixed.
double page_heard_sample(int ahead_us, double mixed);
}

namespace {

enum class phase { ready, starting, playing, ended };

// ---- State -----------------------------------------------------------------
phase web_phase = phase::ready;
frame_loop loop;
bool have_device = false;   // SDL opened its (Web Audio) device
bool heard_clock = false;   // the page can tell the sound heard from the audio clock
bool sound_on = false;      // the device, not the own clock, drives the player
bool played = false;        // a showing has begun (so a start restarts)
bool hidden = false;        // the page is hidden: the showing waits
Uint32 hidden_at = 0;       // SDL_GetTicks() when it was hidden
Uint32 clock_start = 0;     // SDL_GetTicks() when the own clock began
uint64_t clock_blocks = 0;  // block times the own clock has passed since then
                            // (mixed, or let go when it fell behind)
int16_t clock_block[2048];  // where those blocks go (nowhere audible)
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
    page_error(
        "This build of the demo does not fit its SDL library (the page's mends of it "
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
