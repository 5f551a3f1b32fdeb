// The SDL audio device: opens SDL audio with mix_newhand as its callback and
// fills the hook table.
#pragma once

// Returns 1 when the device is open and the hooks are installed, 0 when SDL
// refused (sd_errorstr then reads "SDL audio error").
int sd_dsp16_init(int rate, int unused1, int unused2);
