// Music interface and the audio callback.
#pragma once
#include <cstddef>
#include <cstdint>

extern int32_t mzx_rate;   // ticks per second
extern int32_t mix_carry;  // samples of the current tick still to mix

int mzx_init();
int mzx_get(uint8_t *module, size_t size);
void mzx_start(int rate);
int32_t mzx_position();
// SDL audio callback: fills len bytes of signed 16-bit mono samples,
// interleaving replay ticks with mixing at exact sample positions.
void mix_newhand(void *userdata, uint8_t *stream, int len);
