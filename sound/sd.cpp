// The sound-device hook table. Every entry starts null (functions) or empty
// (texts); sd_dsp16_init fills the device half, sd_mix_setfunctions the
// channel half.
#include "sound/sd.h"

#include "sound/mixer.h"  // sd_mix_setfunctions

// ---- State: the fourteen hooks and two texts -------------------------------
void (*sd_init)();
void (*sd_start)();
void (*sd_stop)();
void (*sd_shutdown)();
void (*sd_secondhand)();
int (*sd_getsample)(int slot, int8_t *data, uint32_t length, uint32_t loopstart, uint32_t loopend,
                    int looped);
void (*sd_selectchannel)(int channel);
void (*sd_setsample)(int slot);
int (*sd_setamigaperiod)(int period);
void (*sd_setvolume)(int volume);
void (*sd_setpanning)(int panning);
int (*sd_setoffset)(uint32_t offset);
void (*sd_setmainvolume)(int volume);
void (*sd_setactivechannels)(int count);
const char *sd_devicename = "";
const char *sd_errorstr = "";

void sd_install_device(const sd_device_hooks &device) {
  sd_init = device.init;
  sd_secondhand = device.secondhand;
  sd_start = device.start;
  sd_stop = device.stop;
  sd_shutdown = device.shutdown;
  sd_mix_setfunctions();
  sd_devicename = device.name;
}

void sd_reset_table() {
  sd_init = nullptr;
  sd_start = nullptr;
  sd_stop = nullptr;
  sd_shutdown = nullptr;
  sd_secondhand = nullptr;
  sd_getsample = nullptr;
  sd_selectchannel = nullptr;
  sd_setsample = nullptr;
  sd_setamigaperiod = nullptr;
  sd_setvolume = nullptr;
  sd_setpanning = nullptr;
  sd_setoffset = nullptr;
  sd_setmainvolume = nullptr;
  sd_setactivechannels = nullptr;
  sd_devicename = "";
  sd_errorstr = "";
}
