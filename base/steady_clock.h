// Microseconds of the machine's steady clock, wrapping every 71 minutes: the
// one clock that the sound device's reports and the frame loop share.
#pragma once
#include <chrono>
#include <cstdint>

inline uint32_t steady_now_us() {
  using namespace std::chrono;
  return uint32_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
