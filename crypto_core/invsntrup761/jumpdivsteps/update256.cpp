// The updates of f and g after a 256-divstep jump through the prepared
// transform sets of its matrix: the chunks of old coefficients from 256 up
// multiplied by the matrix, the x^256 terms the sets left out added back,
// and the record's f and g carried in.
#include "recip.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/vector16.h"
#include "polymul.h"
#include "recip_common.h"

namespace {

using sntrup::broadcast16;
using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;

using namespace sntrup::recip_driver;

// The transform sets of one size, with the operations an update uses.
// A chunk of f or g is kChunk coefficients, its product with an entry kSlots.
// finale overwrites its set.
struct Set512 {
  static constexpr int kSize = 3 * 512, kChunk = 256, kSlots = 512;
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(s, a); }
  static void mul_matrix(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v, const int16_t *q,
                         const int16_t *r) {
    CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(a, b, u, v, q, r);
  }
  static void finale(int16_t *o, int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(o, s); }
};
struct Set768 {
  static constexpr int kSize = 3 * 768, kChunk = 512, kSlots = 768;
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(s, a); }
  static void mul_matrix(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v, const int16_t *q,
                         const int16_t *r) {
    CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(a, b, u, v, q, r);
  }
  static void finale(int16_t *o, int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(o, s); }
};

// The update of one of f, g: the products of its chunk by a row of the
// matrix, the wrapped term, the carry.  t holds kSlots coefficients of the
// row's product with the chunk; f_chunk and g_chunk are the old chunks.
template <class S>
void finish_chunk(int16_t *dest, int16_t *t, int16_t *carry, const int16_t *f_chunk, const int16_t *g_chunk,
                  i16x16 wrap_f, i16x16 wrap_g) {
  for (int k = 0; k < S::kChunk; k += 16) {
    // in: |t|, |chunk| <= 2295 (centred), at most one of the masks set: out centred.
    const i16x16 wrapped = (load16(f_chunk + k) & wrap_f) + (load16(g_chunk + k) & wrap_g);
    store16(t + kN + k, centre(load16(t + kN + k) + wrapped));
  }
  // The carry is the record's f or g (|.| <= 2881) or centred: the sum stays within 6886.
  for (int k = 0; k < kN; k += 16) store16(t + k, centre(load16(t + k) + load16(carry + k)));
  std::memcpy(dest, t, S::kChunk * sizeof(int16_t));
  std::memcpy(carry, t + S::kChunk, kN * sizeof(int16_t));
}

// The update with the sets of one size (see recip.h), with two sets of
// scratch: each chunk pair is prepared, multiplied by the matrix in one
// pass and brought back in place, its first kSlots values the products.
template <class S>
void update_fg(int16_t *f, int16_t *g, int len, const int16_t *record, const int16_t *U, const int16_t *V,
               int16_t wrap_u, int16_t wrap_v, const int16_t *Q, const int16_t *R, int16_t *scratch) {
  // A chunk times an entry fills the product's slots: the finale's first
  // kSlots values are the whole product, read by finish_chunk.
  static_assert(S::kChunk + kN == S::kSlots);
  int16_t *const fs = scratch, *const gs = scratch + S::kSize;
  alignas(32) int16_t carry_f[kN], carry_g[kN];
  const i16x16 zero = broadcast16(0);
  std::memcpy(carry_f, record + entry(kF), sizeof carry_f);
  std::memcpy(carry_g, record + entry(kG), sizeof carry_g);
  int i = kN;
  for (; i < len; i += S::kChunk) {  // len is public: a fixed number of chunks
    S::prepare_chunk(fs, f + i);
    S::prepare_chunk(gs, g + i);
    S::mul_matrix(fs, gs, U, V, Q, R);
    S::finale(fs, fs);
    S::finale(gs, gs);
    // The chunks are still intact: the stores below go to f[i - 256 ...],
    // which this and later chunks no longer read.
    finish_chunk<S>(f + i - kN, fs, carry_f, f + i, g + i, broadcast16(wrap_u), broadcast16(wrap_v));
    finish_chunk<S>(g + i - kN, gs, carry_g, f + i, g + i, zero, zero);
  }
  std::memcpy(f + i - kN, carry_f, sizeof carry_f);
  std::memcpy(g + i - kN, carry_g, sizeof carry_g);
}

// The exported form, with scratch of its own.
template <class S>
[[gnu::noinline]] void update_fg_alone(int16_t *f, int16_t *g, int len, const int16_t *record, const int16_t *U,
                                       const int16_t *V, int16_t wrap_u, int16_t wrap_v, const int16_t *Q,
                                       const int16_t *R) {
  alignas(32) int16_t scratch[2 * S::kSize];
  update_fg<S>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R, scratch);
}
}  // namespace

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt512)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg_alone<Set512>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
}

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt768)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg_alone<Set768>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
}

