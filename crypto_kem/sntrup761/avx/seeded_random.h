// The seeded random source of the KEM's _derand entry points.
#ifndef SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_SEEDED_RANDOM_H
#define SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_SEEDED_RANDOM_H

#include <cstring>

#include "common/wipe.h"

namespace sntrup::kem {

// An AES-256-CTR keystream: (out, length, 16-byte first counter block, 32-byte key) -> 0.
using StreamFunction = int (*)(unsigned char *, unsigned long long, const unsigned char *, const unsigned char *);

namespace {

// Random draws from a seed: the AES-256-CTR keystream under the 32-byte seed
// as key, with the all-zero nonce as the first counter block, handed out in
// order (a draw of n bytes takes the next n keystream bytes).  The state is
// the caller's, on its stack, and is wiped when the source goes out of scope.
template <StreamFunction Stream>
class SeededRandom {
 public:
  static constexpr int kSeedBytes = 32;
  static constexpr int kBlockBytes = 16;

  explicit SeededRandom(const unsigned char *seed) { std::memcpy(key_, seed, kSeedBytes); }
  SeededRandom(const SeededRandom &) = delete;
  SeededRandom &operator=(const SeededRandom &) = delete;
  ~SeededRandom() { wipe(this, sizeof *this); }

  void draw(unsigned char *x, unsigned long long n) {
    // The rest of the block of the previous draw first.
    while (n > 0 && used_ < kBlockBytes) {
      *x++ = block_[used_];
      block_[used_++] = 0;
      --n;
    }
    // Whole blocks straight into the caller's buffer, from the next counter on.
    const unsigned long long blocks = n / kBlockBytes;
    if (blocks > 0) {
      Stream(x, blocks * kBlockBytes, counter_, key_);
      advance(blocks);
      x += blocks * kBlockBytes;
      n -= blocks * kBlockBytes;
    }
    // A last partial block through the buffer; its rest serves the next draw.
    if (n > 0) {
      Stream(block_, kBlockBytes, counter_, key_);
      advance(1);
      std::memcpy(x, block_, n);
      wipe(block_, n);
      used_ = static_cast<int>(n);
    }
  }

 private:
  // counter += blocks, as a 128-bit big-endian number (wrapping at 2^128).
  void advance(unsigned long long blocks) {
    unsigned long long carry = blocks;
    for (int i = kBlockBytes - 1; i >= 0 && carry != 0; --i) {
      carry += counter_[i];
      counter_[i] = static_cast<unsigned char>(carry);
      carry >>= 8;
    }
  }

  unsigned char key_[kSeedBytes];
  unsigned char counter_[kBlockBytes] = {};
  unsigned char block_[kBlockBytes] = {};
  int used_ = kBlockBytes;  // bytes of block_ handed out
};

}  // namespace

}  // namespace sntrup::kem

#endif
