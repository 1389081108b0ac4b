// The jumps of the reciprocal in Rq and their products.
#include <immintrin.h>

#include <cstdint>
#include <string>

// Times the jumps and the polynomial products by calling them directly on fixed inputs, first on
// the path chosen for the processor, then, for some of them, on the AVX2 path alone. Both groups
// share one set of static arrays, and only the first group fills f and g. It is registered first
// because it stands first in the file, so the second group finds them filled; swapping the two
// would time the AVX2 rows on zeros.
#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/jumps.h"
#include "speed.h"

namespace {

// Static storage keeps these valid for the functions that Session stores and may run again after a
// group has returned. F and G take the products' results, apart from the inputs f and g.
alignas(32) int16_t f[256], g[256], record[6 * 256], F[256], G[256];

}  // namespace

SPEED_GROUP(rq_recip_jumps) {
  for (int i = 0; i < 256; ++i) {
    // Both formulas give values in -2295..2295, the centred residues modulo 4591: for f, i = 4
    // gives 4948, which reduces to 357 and becomes -1938. The largest intermediate, 255 * 2411 + 7
    // = 614812, fits an int.
    f[i] = int16_t((i * 1237) % 4591 - 2295);
    g[i] = int16_t((i * 2411 + 7) % 4591 - 2295);
  }
  // The code is constant time: the cycles do not depend on f, g or delta.
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump32divsteps", [] {
    speed::keep(CRYPTO_NAMESPACE(jump32divsteps)(1, f, g, record));
  });
  // The base case up to each change of its register layout (after 7, 15
  // and 23 steps): the differences give each layout's cost per step.
  for (const int n : {7, 15, 23})
    s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump32xdivsteps (" + std::to_string(n) + ")",
              [n] { speed::keep(CRYPTO_NAMESPACE(jump32xdivsteps)(1, f, g, record, n)); });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump64divsteps", [] {
    speed::keep(CRYPTO_NAMESPACE(jump64divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump128divsteps", [] {
    speed::keep(CRYPTO_NAMESPACE(jump128divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256divsteps", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256divsteps)(1, f, g, record));
  });
  // The row name repeats by hand the step count passed to the call, so the two must change
  // together.
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256xdivsteps (241)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256xdivsteps)(1, f, g, record, 241));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256divsteps_matrix", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256divsteps_matrix)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256xdivsteps_top (241)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256xdivsteps_top)(1, f, g, record, 241));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump128divsteps_matrix", [] {
    speed::keep(CRYPTO_NAMESPACE(jump128divsteps_matrix)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump128xdivsteps_top (113)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump128xdivsteps_top)(1, f, g, record, 113));
  });
  // The products below take record as an input. A filter may have skipped the measured jumps, or
  // the last one run may have been of another size, so this untimed call prepares record the same
  // way in every run.
  CRYPTO_NAMESPACE(jump128divsteps)(1, f, g, record);
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_32x32_avx2_divR", [] {
    // This product takes vectors of 16 coefficients, and their loads are part of the timed call.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(f));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(g));
    CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_divR)(F, a, b, b, a);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_32x32_avx2_uvqr_fg_x", [] {
    CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_uvqr_fg_x)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_32x32_avx2_uvqr_vr_x", [] {
    CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_uvqr_vr_x)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_64x64_avx2_uvqr_fg", [] {
    CRYPTO_NAMESPACE(gf_polymul_64x64_avx2_uvqr_fg)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_64x64_avx2_uvqr_vr", [] {
    CRYPTO_NAMESPACE(gf_polymul_64x64_avx2_uvqr_vr)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_128x128_avx2_uvqr_fg", [] {
    CRYPTO_NAMESPACE(gf_polymul_128x128_avx2_uvqr_fg)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_128x128_avx2_uvqr_vr", [] {
    CRYPTO_NAMESPACE(gf_polymul_128x128_avx2_uvqr_vr)(F, G, record, f, g);
    speed::keep(F[0]);
  });
}

// The same jumps on the AVX2 path alone, where the processor would choose
// the wider register file or the fused multiply-adds.
SPEED_GROUP(rq_recip_jumps_avx2) {
  // Holds until the reset at the end of the group, and so covers the warm-up, the batch search and
  // the samples, which all happen inside measure. A peer of one of these rows must be added before
  // that reset, since it runs the stored function again under whatever setting is then in force.
  CRYPTO_NAMESPACE(jumps_use_avx2_only)(1);
  // The suffix keeps these rows apart from the first group's, as functions are stored by name
  // alone. It also serves as a filter: AVX2 in capitals matches only this group's rows in this
  // file, while avx2 also matches products in the first group.
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump32divsteps (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump32divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump64divsteps (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump64divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump128divsteps (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump128divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256divsteps (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256divsteps)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256xdivsteps (241) (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256xdivsteps)(1, f, g, record, 241));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256divsteps_matrix (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256divsteps_matrix)(1, f, g, record));
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump256xdivsteps_top (241) (AVX2 path)", [] {
    speed::keep(CRYPTO_NAMESPACE(jump256xdivsteps_top)(1, f, g, record, 241));
  });
  // Repeated with the switch on, so that the products read a record made on the same path.
  CRYPTO_NAMESPACE(jump128divsteps)(1, f, g, record);
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_32x32_avx2_uvqr_fg_x (AVX2 path)", [] {
    CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_uvqr_fg_x)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_128x128_avx2_uvqr_fg (AVX2 path)", [] {
    CRYPTO_NAMESPACE(gf_polymul_128x128_avx2_uvqr_fg)(F, G, record, f, g);
    speed::keep(F[0]);
  });
  // Later groups run in the same process and would otherwise be timed on the AVX2 path under their
  // ordinary names.
  CRYPTO_NAMESPACE(jumps_use_avx2_only)(0);
}
