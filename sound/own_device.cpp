// The own sound devices' choice, their word store and the hooks they fill
// (see own_device.h).
#include "sound/own_device.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sound/mixer.h"
#include "sound/pipewire_device.h"
#include "sound/pulse_device.h"
#include "sound/sd.h"

sd_device sd_device_choice = sd_device::automatic;

bool sd_own_wanted(sd_device kind, sd_device choice, const char *driver) {
  if (choice != sd_device::automatic) return choice == kind;
  return !driver || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "disk") != 0);
}

namespace {

// One own device: its calls, in the order own_device.h gives them.
struct own_device {
  sd_device kind;
  const char *name;  // sd_devicename
  bool (*init)(int rate, int timeout_ms, own_word_sink keep, bool only_pipewire);
  void (*lock)();
  void (*unlock)();
  void (*pause)(int pause);
  void (*close)();
};
constexpr own_device devices[] = {
    {sd_device::pipewire, "PipeWire", sd_pw_init, sd_pw_lock, sd_pw_unlock, sd_pw_pause, sd_pw_close},
    {sd_device::pulse, "PulseAudio", sd_pa_init, sd_pa_lock, sd_pa_unlock, sd_pa_pause, sd_pa_close},
};
const own_device *current = nullptr;  // the open one
int32_t current_rate = 0;             // Hz, the rate it was opened at

// The newest word, written by the device's thread, read by the frame loop.
std::mutex word_lock;
bool word_known = false;
uint32_t word_at_us = 0;  // steady_now_us() when it held
int64_t word_heard = 0;   // output samples heard by then

void keep_word(uint32_t at_us, int64_t heard) {
  const std::lock_guard<std::mutex> g(word_lock);
  word_known = true;
  word_at_us = at_us;
  word_heard = heard;
}

void sd_own_mixinit() { sd_mix_init(current_rate); }
void sd_own_start() {}  // output starts with sd_own_pause(0), not here
void sd_own_stop() {}
void sd_own_secondhand() {}
void sd_own_shutdown() { sd_own_close(); }

}  // namespace

int sd_own_init(int rate) {
  if (current) return 1;
  for (const own_device &d : devices) {
    if (!sd_own_wanted(d.kind, sd_device_choice, std::getenv("SDL_AUDIODRIVER"))) continue;
    // Chosen by itself, the PulseAudio stream only on PipeWire's server.
    if (!d.init(rate, sd_own_open_timeout_ms, keep_word, sd_device_choice == sd_device::automatic)) continue;
    current = &d;
    current_rate = rate;
    sd_install_device(
        {sd_own_mixinit, sd_own_secondhand, sd_own_start, sd_own_stop, sd_own_shutdown, d.name});
    return 1;
  }
  return 0;
}

bool sd_own_open() { return current != nullptr; }
void sd_own_lock() { current->lock(); }
void sd_own_unlock() { current->unlock(); }
void sd_own_pause(int pause) { current->pause(pause); }

bool sd_own_heard(uint32_t &at_us, int64_t &heard) {
  const std::lock_guard<std::mutex> g(word_lock);
  if (!word_known) return false;
  at_us = word_at_us;
  heard = word_heard;
  return true;
}

void sd_own_close() {
  if (!current) return;
  current->close();
  current = nullptr;
  const std::lock_guard<std::mutex> g(word_lock);
  word_known = false;
}
