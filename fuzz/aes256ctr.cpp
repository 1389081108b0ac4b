// AES-256 in counter mode, in each of its paths, with arbitrary keys,
// nonces and lengths, and up to eight calls that continue one stream: each
// call's nonce is the first one advanced by the blocks the calls before it
// started (a 128-bit big-endian sum), and its output must be that part of
// Crypto++'s single CTR stream from the first nonce, the last partial
// block of each call discarded.
//
// Input: a path byte, the key (32), the nonce (16), then per call three
// bytes: a 16-bit length and a byte whose low bits add a multiple of 65536
// and misalign the output.
#include <cpuid.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <array>

#include "crypto_stream.h"
#include "fuzz.h"

namespace {

using StreamFn = int (*)(unsigned char *, unsigned long long, const unsigned char *, const unsigned char *);

bool has_vaes() {
  unsigned a, b, c, d;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && ((c >> 9) & 1);
}

// The exported function, then each path; the VAES one where it runs.
std::vector<StreamFn> paths() {
  std::vector<StreamFn> p = {crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex,
                             crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_aesni};
  if (has_vaes()) p.push_back(crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_vaes);
  return p;
}

// nonce + blocks, as 128-bit big-endian numbers.
std::array<uint8_t, 16> advanced(const std::array<uint8_t, 16> &nonce, uint64_t blocks) {
  std::array<uint8_t, 16> r = nonce;
  unsigned carry = 0;
  for (int i = 15; i >= 0; --i) {
    const unsigned sum = r[size_t(i)] + unsigned(blocks & 255) + carry;
    r[size_t(i)] = uint8_t(sum);
    carry = sum >> 8;
    blocks >>= 8;
  }
  return r;
}

}  // namespace

FUZZ_TARGET {
  static const std::vector<StreamFn> kPaths = paths();
  fuzz::Reader in(data, size);
  const StreamFn stream = kPaths[in.integer<uint8_t>() % kPaths.size()];
  uint8_t key[32];
  std::array<uint8_t, 16> nonce;
  in.bytes(key, sizeof key);
  in.bytes(nonce.data(), nonce.size());

  struct Call {
    size_t n, skew;
  };
  std::vector<Call> calls;
  uint64_t blocks = 0;
  do {  // at least one call, possibly of length 0
    const size_t n = in.integer<uint16_t>();
    const uint8_t flags = in.integer<uint8_t>();
    calls.push_back({n + size_t(flags & 1) * 65536, size_t(flags >> 1) & 15});
    blocks += (calls.back().n + 15) / 16;
  } while (calls.size() < 8 && in.left() >= 3);

  std::vector<uint8_t> expected(16 * blocks, 0);
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption e(key, sizeof key, nonce.data());
  if (!expected.empty()) e.ProcessData(expected.data(), expected.data(), expected.size());

  uint64_t at = 0;  // blocks started so far
  for (const Call &c : calls) {
    const std::array<uint8_t, 16> first = advanced(nonce, at);
    std::vector<uint8_t> buffer(c.skew + c.n, 0xa5);
    FUZZ_CHECK(stream(buffer.data() + c.skew, c.n, first.data(), key) == 0);
    FUZZ_CHECK(fuzz::equal(buffer.data() + c.skew, expected.data() + 16 * at, c.n));
    for (size_t i = 0; i < c.skew; ++i) FUZZ_CHECK(buffer[i] == 0xa5);
    at += (c.n + 15) / 16;
  }
  return 0;
}
