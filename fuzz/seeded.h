// The random bytes of the seeded entry points, from an independent
// implementation: the AES-256-CTR keystream (Crypto++) under the seed as
// key, from the all-zero counter block, handed out in order draw by draw;
// and a flag that the known source's callback raises whenever randombytes
// is called, which the seeded calls must never do.
#ifndef SNTRUP_FUZZ_SEEDED_H
#define SNTRUP_FUZZ_SEEDED_H

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <cstring>

#include "reference/kem.h"

namespace fuzz {

class SeededStream {
 public:
  explicit SeededStream(const uint8_t *seed) : keystream_(seed, 32, kZero) {}
  reference::RandomSource source() {
    return [this](uint8_t *b, size_t n) {
      std::memset(b, 0, n);
      keystream_.ProcessData(b, b, n);
    };
  }

 private:
  static constexpr uint8_t kZero[16] = {};
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption keystream_;
};

inline bool randombytes_called = false;

}  // namespace fuzz

// The known source calls this with every buffer it fills.  Defined here
// (each target is one source file) in place of the archive's weak default.
extern "C" void randombytes_callback(const unsigned char *, unsigned long long) {
  fuzz::randombytes_called = true;
}

#endif
