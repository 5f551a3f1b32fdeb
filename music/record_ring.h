// A ring of the last N records of three 32-bit words, written by one thread
// and read by any other without a lock. Each slot carries a sequence number
// that is odd while the writer rewrites it (a sequence lock per slot), so a
// reader never takes a record that is half old and half new: it gets the
// record whole, or learns that the record has left the ring.
#pragma once
#include <atomic>
#include <cstdint>

template <uint32_t N>
class record_ring {
 public:
  using record = uint32_t[3];

  // Writer only.
  void push(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t i = pushed_.load(std::memory_order_relaxed);
    slot &s = slots_[i % N];
    s.seq.store(2 * i + 1, std::memory_order_relaxed);  // odd: being written
    std::atomic_thread_fence(std::memory_order_release);
    s.words[0].store(a, std::memory_order_relaxed);
    s.words[1].store(b, std::memory_order_relaxed);
    s.words[2].store(c, std::memory_order_relaxed);
    s.seq.store(2 * i + 2, std::memory_order_release);  // even: record i, whole
    pushed_.store(i + 1, std::memory_order_release);
  }

  // Records pushed so far (wraps after 2^32). Any thread.
  uint32_t count() const { return pushed_.load(std::memory_order_acquire); }

  // Record `i` (0 = the first pushed) into `out`; false when it has not been
  // pushed yet or has been overwritten since. Any thread.
  bool read(uint32_t i, record &out) const {
    const slot &s = slots_[i % N];
    if (s.seq.load(std::memory_order_acquire) != 2 * i + 2) return false;
    for (int k = 0; k < 3; k++) out[k] = s.words[k].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return s.seq.load(std::memory_order_relaxed) == 2 * i + 2;
  }

  // Empties the ring. Only while no writer or reader runs.
  void clear() {
    for (slot &s : slots_) s.seq.store(0, std::memory_order_relaxed);
    pushed_.store(0, std::memory_order_release);
  }

 private:
  struct slot {
    std::atomic<uint32_t> seq{0};  // 2i+1 while record i is written, 2i+2 once it is
    std::atomic<uint32_t> words[3] = {};
  };
  slot slots_[N];
  std::atomic<uint32_t> pushed_{0};
};
