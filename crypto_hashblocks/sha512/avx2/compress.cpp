// The SHA-512 compression routine of the block function.
//
// Blocks go in pairs.  The message schedules of both blocks of a pair are
// computed together with AVX2, one 128-bit lane per block and two schedule
// words per lane, and stored with the round constants added (W[t] + K[t]) in
// a stack buffer.  The rounds run in scalar registers with BMI2 rotates and
// read one buffer word each.  The schedule is computed while the rounds of
// the first block of the pair run, a pair of schedule words every two rounds,
// so that vector and scalar work overlap on their separate execution units;
// the second block's rounds then find their words ready.  A lone last block
// goes through the same code with its lane duplicated.
//
// The message and state bytes reach values only: every branch, loop count
// and address follows from the length alone.
#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "common/crypto_namespace.h"
#include "compress.h"

namespace {

using u64 = uint64_t;
using namespace sha512_table;

constexpr int kBlockBytes = 128;

// ---- Rounds, in scalar registers ----

[[gnu::always_inline]] inline u64 rotr(u64 x, int n) { return (x >> n) | (x << (64 - n)); }
[[gnu::always_inline]] inline u64 big_sigma0(u64 x) { return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39); }
[[gnu::always_inline]] inline u64 big_sigma1(u64 x) { return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41); }

// The eight working variables.  Instead of shifting them down every round,
// round R gives variable v[(k - R) mod 8] the part of the k-th letter
// (a = 0, ..., h = 7), so after eight rounds the names are back in place.
// bc holds b ^ c of the coming round: this round's a ^ b, since its a and b
// become the next round's b and c.
struct Working {
  u64 v[8];
  u64 bc;
};

// Makes x opaque to the compiler at this point, so that it cannot reassociate
// a sum across it.  No instruction is emitted.
[[gnu::always_inline]] inline void pin(u64 &x) { asm("" : "+r"(x)); }

// Round R with wk = W[t] + K[t].  Maj(a, b, c) = ((a ^ b) & (b ^ c)) ^ b: where
// a = b it is b, elsewhere c.  The two terms of Ch are disjoint bit sets, so
// their sum is their union.
// T1 is summed in a fixed order: h + wk, which is ready rounds ahead, then Ch,
// then Sigma1(e), the last term to be ready after e.  Left to reassociate the
// sum, the compiler's order runs about 4% slower on the development machine
// (Zen 3), whose two shift units make Sigma1 the slowest path from e.
template <int R>
[[gnu::always_inline]] inline void round(Working &s, u64 wk) {
  u64 &a = s.v[(0 - R) & 7], &b = s.v[(1 - R) & 7], &d = s.v[(3 - R) & 7];
  u64 &e = s.v[(4 - R) & 7], &f = s.v[(5 - R) & 7], &g = s.v[(6 - R) & 7], &h = s.v[(7 - R) & 7];
  u64 t1 = h + wk;
  pin(t1);
  u64 ch = (e & f) + (~e & g);
  pin(ch);
  t1 += ch;
  t1 += big_sigma1(e);
  u64 ab = a ^ b;
  u64 maj = (ab & s.bc) ^ b;
  s.bc = ab;
  d += t1;
  h = t1 + big_sigma0(a) + maj;
}

// ---- The schedule buffer ----
//
// Entry j (32 bytes) holds W[2j] + K[2j], W[2j+1] + K[2j+1] of the first
// block, then the same of the second: round t of the block in lane L reads
// word 4 * (t / 2) + 2 * L + t mod 2.
constexpr int kPairs = kRounds / 2;

template <int R>
[[gnu::always_inline]] inline u64 wk_word(const u64 *lane_words) {
  return lane_words[4 * (R / 2) + (R & 1)];
}

// The rounds R... of a run whose words begin at lane_words (R counted from
// the start of the run, which is a multiple of eight rounds).
template <int... R>
[[gnu::always_inline]] inline void rounds(Working &s, const u64 *lane_words, std::integer_sequence<int, R...>) {
  (round<R>(s, wk_word<R>(lane_words)), ...);
}

[[gnu::always_inline]] inline void eight_rounds(Working &s, const u64 *lane_words) {
  rounds(s, lane_words, std::make_integer_sequence<int, 8>{});
}

// ---- Schedule, two words per lane in 256-bit vectors ----

[[gnu::always_inline]] inline __m256i rotr(__m256i x, int n) {
  return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// sigma0(x) = rotr(x, 1) ^ rotr(x, 8) ^ (x >> 7), with four shifts:
// (x >> 1) ^ ((x ^ (x >> 1)) >> 7) = x >> 1 ^ x >> 7 ^ x >> 8 and
// (x ^ (x << 7)) << 56 = x << 56 ^ x << 63.
[[gnu::always_inline]] inline __m256i small_sigma0(__m256i x) {
  __m256i s1 = _mm256_srli_epi64(x, 1);
  __m256i right = _mm256_xor_si256(s1, _mm256_srli_epi64(_mm256_xor_si256(x, s1), 7));
  __m256i left = _mm256_slli_epi64(_mm256_xor_si256(x, _mm256_slli_epi64(x, 7)), 56);
  return _mm256_xor_si256(right, left);
}

// sigma1(x) = rotr(x, 19) ^ rotr(x, 61) ^ (x >> 6), as a shallow tree: it is on
// the recurrence W[t] <- W[t-2], so its latency counts.
[[gnu::always_inline]] inline __m256i small_sigma1(__m256i x) {
  return _mm256_xor_si256(_mm256_xor_si256(rotr(x, 19), rotr(x, 61)), _mm256_srli_epi64(x, 6));
}

// The round-constant pair K[2j], K[2j+1] in both lanes.
[[gnu::always_inline]] inline __m256i constant_pair(const unsigned char *table, int j) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * j)));
}

[[gnu::always_inline]] inline void store_pair(u64 *buffer, int j, __m256i w, const unsigned char *table) {
  _mm256_store_si256(reinterpret_cast<__m256i *>(buffer + 4 * j), _mm256_add_epi64(w, constant_pair(table, j)));
}

// The last 16 schedule words of each lane, as a ring of eight pairs: when pair
// m is computed, slot m mod 8 holds pair m - 8 (W[t-16], W[t-15] with t = 2m)
// and the slots after it pairs m - 7, ..., m - 1.
struct Ring {
  __m256i w[8];
};

// Pair m of both lanes:
// W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16], two t at once.
// vpalignr shifts within each 128-bit lane, so the lanes stay apart.
template <int S>
[[gnu::always_inline]] inline void schedule_pair(Ring &r, u64 *buffer, int m, const unsigned char *table) {
  __m256i &oldest = r.w[S];
  __m256i w15 = _mm256_alignr_epi8(r.w[(S + 1) & 7], oldest, 8);
  __m256i w7 = _mm256_alignr_epi8(r.w[(S + 5) & 7], r.w[(S + 4) & 7], 8);
  __m256i w2 = r.w[(S + 7) & 7];
  oldest = _mm256_add_epi64(_mm256_add_epi64(oldest, small_sigma0(w15)), _mm256_add_epi64(w7, small_sigma1(w2)));
  store_pair(buffer, m, oldest, table);
}

// Message words 2j, 2j+1 of each block, big-endian.
[[gnu::always_inline]] inline __m256i load_pair(const unsigned char *first, const unsigned char *second, int j,
                                                __m256i byte_reversal) {
  __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + 16 * j));
  __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + 16 * j));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), byte_reversal);
}

template <int... J>
[[gnu::always_inline]] inline void load_message(Ring &r, u64 *buffer, const unsigned char *first,
                                                const unsigned char *second, const unsigned char *table,
                                                std::integer_sequence<int, J...>) {
  __m256i byte_reversal = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table + kMaskOffset));
  ((r.w[J] = load_pair(first, second, J, byte_reversal), store_pair(buffer, J, r.w[J], table)), ...);
}

// Sixteen rounds reading pairs 8i..8i+7 of the first lane, interleaved with
// the computation of pairs 8i+8..8i+15 of both lanes (read one run later).
template <int... S>
[[gnu::always_inline]] inline void rounds_with_schedule(Working &s, Ring &r, u64 *buffer, int i,
                                                        const unsigned char *table, std::integer_sequence<int, S...>) {
  const u64 *words = buffer + 32 * i;
  ((schedule_pair<S>(r, buffer, 8 * i + 8 + S, table), round<2 * S>(s, wk_word<2 * S>(words)),
    round<2 * S + 1>(s, wk_word<2 * S + 1>(words))),
   ...);
}

[[gnu::always_inline]] inline u64 load_big_endian(const unsigned char *p) {
  u64 x;
  __builtin_memcpy(&x, p, 8);
  return __builtin_bswap64(x);
}

[[gnu::always_inline]] inline void store_big_endian(unsigned char *p, u64 x) {
  x = __builtin_bswap64(x);
  __builtin_memcpy(p, &x, 8);
}

// Adds the working variables into the chaining value and starts the next block from it.
[[gnu::always_inline]] inline void feed_forward(Working &s, u64 (&chain)[8]) {
  for (int k = 0; k < 8; ++k) s.v[k] = chain[k] += s.v[k];
  s.bc = s.v[1] ^ s.v[2];
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(inner)(unsigned char *statebytes, const unsigned char *in, unsigned long long inlen,
                                       const unsigned char *table) {
  alignas(32) u64 buffer[4 * kPairs];
  u64 chain[8];
  for (int k = 0; k < 8; ++k) chain[k] = load_big_endian(statebytes + 8 * k);
  Working s;
  for (int k = 0; k < 8; ++k) s.v[k] = chain[k];
  s.bc = s.v[1] ^ s.v[2];

  for (unsigned long long blocks = inlen / kBlockBytes; blocks > 0;) {
    // A lone last block fills both lanes; only the first lane's rounds run.
    const bool pair = blocks >= 2;
    const unsigned char *second = pair ? in + kBlockBytes : in;
    Ring r;
    load_message(r, buffer, in, second, table, std::make_integer_sequence<int, 8>{});
    for (int i = 0; i < 4; ++i) rounds_with_schedule(s, r, buffer, i, table, std::make_integer_sequence<int, 8>{});
    for (int i = 8; i < 10; ++i) eight_rounds(s, buffer + 16 * i);
    feed_forward(s, chain);
    if (pair) {
      for (int i = 0; i < 10; ++i) eight_rounds(s, buffer + 2 + 16 * i);
      feed_forward(s, chain);
    }
    const unsigned long long done = pair ? 2 : 1;
    in += done * kBlockBytes;
    blocks -= done;
  }

  for (int k = 0; k < 8; ++k) store_big_endian(statebytes + 8 * k, chain[k]);
  return static_cast<int>(inlen % kBlockBytes);
}
