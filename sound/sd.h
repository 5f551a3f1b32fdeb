// The sound-device hook table: the only link between the module player and
// sound output. Fourteen function pointers and two texts, all null / empty
// until a device is opened. Written on the main thread while the device is
// paused; read-only afterwards.
//
// Where the sound comes from: the audio callback, mix_newhand, is part of
// the music interface (music/mzx_callback.cpp): it runs the replayer's ticks between
// mixing runs of sound/mixer.cpp; sound/sdl_device.cpp only hands it to SDL,
// and the demo's own devices (sound/own_device.h) to their streams.
#pragma once
#include <cstdint>

extern void (*sd_init)();
extern void (*sd_start)();
extern void (*sd_stop)();
extern void (*sd_shutdown)();
extern void (*sd_secondhand)();
extern int (*sd_getsample)(int slot, int8_t *data, uint32_t length, uint32_t loopstart, uint32_t loopend,
                           int looped);
extern void (*sd_selectchannel)(int channel);
extern void (*sd_setsample)(int slot);
extern int (*sd_setamigaperiod)(int period);
extern void (*sd_setvolume)(int volume);
extern void (*sd_setpanning)(int panning);
extern int (*sd_setoffset)(uint32_t offset);
extern void (*sd_setmainvolume)(int volume);
extern void (*sd_setactivechannels)(int count);
extern const char *sd_devicename;
extern const char *sd_errorstr;

// Back to the start-up state: every pointer null, both texts empty (tests).
void sd_reset_table();

// What an opened device does to the table: its five device hooks and name
// go in, and the mixer's nine channel hooks (sd_mix_setfunctions).
struct sd_device_hooks {
  void (*init)();
  void (*secondhand)();
  void (*start)();
  void (*stop)();
  void (*shutdown)();
  const char *name;
};
void sd_install_device(const sd_device_hooks &device);

// The audio callback the device hands to SDL, defined by the music interface
// (music/mzx_callback.cpp): fills `len` bytes of signed 16-bit mono samples,
// interleaving replay ticks with mixing at exact sample positions. Declared
// here so that the device needs nothing of the music system but its name.
void mix_newhand(void *userdata, uint8_t *stream, int len);
