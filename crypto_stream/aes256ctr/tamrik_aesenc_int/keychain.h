// The key chain of a key-erasing generator (aes256.h) on registers of one
// width: output i is bytes 32..767 of the stream under key i with the
// all-zero nonce, and key i + 1 is bytes 0..31 of it.
//
// Each stream is 48 blocks whose counters are constants (the nonce is
// zero): the head (blocks 0 and 1, the next key) and the body (blocks
// 2..47, the output).  The head and the next key's schedule form a chain
// from one output to the next, about 140 cycles of dependent instructions,
// while the body only needs its own schedule.  So the chain rides inside
// the body in program order: the head among the first group's rounds, the
// next key's schedule one round key per round of the second group.  The AES
// units stay busy with body rounds while the chain's latency passes, and the
// next output finds its round keys ready.
//
// A width W supplies: the register type V holding W::kBlocks blocks, the
// counter blocks of register j (blocks kBlocks j ..), aesenc, aesenclast,
// xor, the round key of a 128-bit key in every lane (widen), a store, and
// the key's halves from the head registers and back.
#ifndef SNTRUP_CRYPTO_STREAM_AES256CTR_KEYCHAIN_H
#define SNTRUP_CRYPTO_STREAM_AES256CTR_KEYCHAIN_H

#include <utility>

#include "aes256.h"

namespace keychain {

constexpr int kStreamBlocks = kStreamBytes / aes256::kBlockBytes;  // 48
// Block j's counter is the big-endian number j: below 256, it is the block's
// last byte alone, which is how the widths form the counter blocks.
static_assert(kStreamBlocks == 48 && kStreamBlocks <= 256);

// The round keys of one schedule, each in every lane.
template <class W>
struct Schedule {
  typename W::V k[aes256::kRoundKeys];
};

// A schedule being expanded: its last two 128-bit round keys.
struct Expansion {
  __m128i before_last, last;
};

// Round key K >= 2 from keys K - 2 and K - 1 (aes256.h).
template <class W, int K>
[[gnu::always_inline]] inline void expand_round_key(Schedule<W> &s, Expansion &e) {
  __m128i k;
  if constexpr (K % 2 == 0)
    k = aes256::next_even<aes256::rcon(K / 2)>(e.before_last, e.last);
  else
    k = aes256::next_odd(e.before_last, e.last);
  e.before_last = e.last;
  e.last = k;
  s.k[K] = W::widen(k);
}

// Round keys 0 and 1: the key's two halves.
template <class W>
[[gnu::always_inline]] inline Expansion start_schedule(Schedule<W> &s, __m128i lo, __m128i hi) {
  s.k[0] = W::widen(lo);
  s.k[1] = W::widen(hi);
  return {lo, hi};
}

template <class W, int... K>
[[gnu::always_inline]] inline void expand_rest(Schedule<W> &s, Expansion &e, std::integer_sequence<int, K...>) {
  (expand_round_key<W, K + 2>(s, e), ...);
}
// The whole schedule at once (the first key's).
template <class W>
[[gnu::always_inline]] inline void expand_schedule(Schedule<W> &s, __m128i lo, __m128i hi) {
  Expansion e = start_schedule(s, lo, hi);
  expand_rest(s, e, std::make_integer_sequence<int, aes256::kRoundKeys - 2>());
}
// A group's rounds 1..13 expand round keys 2..14, one a round.
static_assert(aes256::kRounds - 1 == aes256::kRoundKeys - 2);

// The head's registers: the next key, its two 16-byte halves.
template <class W>
struct Head {
  typename W::V r[2 / W::kBlocks];
};

// What rides along with a group's rounds.
enum class Rider { kNothing, kHead, kSchedule };

// One group of N body registers from register j0 on, under rk, into out
// (register j holds the body's blocks from kBlocks j - 2); with it either the
// head (into head) or the expansion of the schedule of the key in head into
// next, round key R + 1 after round R.
template <class W, int N, Rider rider>
struct Group {
  using V = typename W::V;
  static constexpr int kHeadRegisters = 2 / W::kBlocks;

  const Schedule<W> &rk;
  int j0;
  unsigned char *out;
  Head<W> &head;
  Schedule<W> &next;
  Expansion e{};
  V b[N]{};

  template <int R>
  [[gnu::always_inline]] void round() {
    V k = rk.k[R];
    asm("" : "+x"(k));  // one load of the round key for the whole group
    if constexpr (rider == Rider::kHead)
      for (int h = 0; h < kHeadRegisters; ++h) head.r[h] = W::aesenc(head.r[h], k);
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) b[j] = W::aesenc(b[j], k);
    if constexpr (rider == Rider::kSchedule) expand_round_key<W, R + 1>(next, e);
  }
  template <int... R>
  [[gnu::always_inline]] void rounds(std::integer_sequence<int, R...>) {
    (round<R + 1>(), ...);
  }
  [[gnu::always_inline]] void run() {
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) b[j] = W::xor_(W::counters(j0 + j), rk.k[0]);
    if constexpr (rider == Rider::kHead)
      for (int h = 0; h < kHeadRegisters; ++h) head.r[h] = W::xor_(W::counters(h), rk.k[0]);
    if constexpr (rider == Rider::kSchedule) e = start_schedule(next, W::low_half(head), W::high_half(head));
    rounds(std::make_integer_sequence<int, aes256::kRounds - 1>());
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      b[j] = W::aesenclast(b[j], rk.k[aes256::kRounds]);
      W::store(out + aes256::kBlockBytes * (W::kBlocks * (j0 + j) - 2), b[j]);
    }
    if constexpr (rider == Rider::kHead)
      for (int h = 0; h < kHeadRegisters; ++h) head.r[h] = W::aesenclast(head.r[h], rk.k[aes256::kRounds]);
  }
};

// The body's registers after the head's, in groups of kGroup; the first
// group carries the head, the second the next schedule.
template <class W, int kGroup>
struct Layout {
  static constexpr int kFirst = 2 / W::kBlocks;                       // the first body register
  static constexpr int kRegisters = kStreamBlocks / W::kBlocks;        // head and body
  static constexpr int kBody = kRegisters - kFirst;
  static_assert(kBody > kGroup, "the head and the schedule ride in two different groups");
};

template <class W, int kGroup, bool expand, int j0>
[[gnu::always_inline]] inline void body_from(const Schedule<W> &rk, unsigned char *out, Head<W> &head,
                                             Schedule<W> &next) {
  constexpr int kEnd = Layout<W, kGroup>::kRegisters;
  if constexpr (j0 < kEnd) {
    constexpr int n = kEnd - j0 < kGroup ? kEnd - j0 : kGroup;
    constexpr int first = Layout<W, kGroup>::kFirst;
    constexpr Rider rider = j0 == first ? Rider::kHead : expand && j0 == first + kGroup ? Rider::kSchedule : Rider::kNothing;
    Group<W, n, rider>{rk, j0, out, head, next}.run();
    body_from<W, kGroup, expand, j0 + n>(rk, out, head, next);
  }
}

// count outputs from key to out, out + 736, ..., then one more to tail when
// it is not null; the key after the last into newkey (which may be key).
template <class W, int kGroup>
[[gnu::always_inline]] inline void run_chain(unsigned char *out, unsigned long long count, unsigned char *tail,
                                             unsigned char *newkey, const unsigned char *key) {
  Schedule<W> schedules[2];  // schedules[i % 2]: the schedule of key i
  Head<W> head = W::load_key(key);
  const unsigned long long outputs = count + (tail != nullptr);
  if (outputs > 0) expand_schedule(schedules[0], W::low_half(head), W::high_half(head));
  constexpr int first = Layout<W, kGroup>::kFirst;
  for (unsigned long long i = 0; i < outputs; ++i) {
    unsigned char *to = i < count ? out + kOutputBytes * i : tail;
    const Schedule<W> &rk = schedules[i % 2];
    Schedule<W> &next = schedules[(i + 1) % 2];
    if (i + 1 < outputs)
      body_from<W, kGroup, true, first>(rk, to, head, next);
    else
      body_from<W, kGroup, false, first>(rk, to, head, next);
  }
  W::store_key(newkey, head);
  sntrup::wipe(schedules, sizeof schedules);
}

}  // namespace keychain

#endif
