// Ternary coefficients as two bit planes, 256 to a vector.
//
// A plane holds one bit per coefficient, one 256-bit vector for 256 bytes:
// byte j sits in 64-bit lane j mod 4 at bit j / 4.  Which coefficients a
// caller puts in the 256 bytes fixes the layout of its polynomials; for a
// run of consecutive coefficients, multiplying by x moves every coefficient
// to the next lane and only those leaving lane 3 move up one bit (a lane
// rotation and one shifted lane, instead of a shift across all 256 bits).
//
// A polynomial has two planes: nz (coefficient != 0) and neg (coefficient ==
// -1; set only where nz is set).  Bytes in: nz = bit 0, neg = bit 0 AND bit 1
// (so 00 and 10 read as 0, 01 as 1, 11 as -1).  Bytes out: 0, 1 or 0xFF.
//
// Everything here is data-independent: fixed loops, fixed addresses, and
// byte shuffles whose patterns are constants.
#ifndef SNTRUP_CRYPTO_CORE_INV3SNTRUP761_AVX_BIT_PLANES_H
#define SNTRUP_CRYPTO_CORE_INV3SNTRUP761_AVX_BIT_PLANES_H

#include <immintrin.h>

#include <array>
#include <cstdint>

// Internal to the unit that includes it: no symbol of its own.
namespace inv3 {
namespace {

constexpr int kBlock = 256;       // coefficients per vector
constexpr int kLanes = 4;         // 64-bit lanes per vector
constexpr int kChunk = 32;        // bytes per vector load
constexpr int kChunksPerBlock = kBlock / kChunk;
static_assert(kChunksPerBlock == 8);

struct Planes {
  __m256i nz, neg;
};

#define INV3_INLINE [[gnu::always_inline]] inline

// Byte 4a + b of each 16 bytes moves to 4b + a (a 4x4 transpose of bytes;
// its own inverse).  Applied to 16 coefficient bytes it gathers, in dword b,
// the coefficients that belong to lane b, in bit order.
consteval std::array<int8_t, 32> transpose4x4_bytes() {
  std::array<int8_t, 32> t{};
  for (int half = 0; half < 2; ++half)
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) t[16 * half + 4 * b + a] = int8_t(4 * a + b);
  return t;
}
inline constexpr std::array<int8_t, 32> kTranspose4x4 = transpose4x4_bytes();
static_assert(kTranspose4x4[1] == 4 && kTranspose4x4[4] == 1 && kTranspose4x4[15] == 15);

// Dword i of the result is dword kGatherLanes[i]: dword b of the low half
// and dword b of the high half become the two dwords of lane b.
inline constexpr std::array<int32_t, 8> kGatherLanes = {0, 4, 1, 5, 2, 6, 3, 7};
// The inverse permutation of kGatherLanes.
consteval std::array<int32_t, 8> inverse(std::array<int32_t, 8> p) {
  std::array<int32_t, 8> q{};
  for (int i = 0; i < 8; ++i) q[p[i]] = i;
  return q;
}
inline constexpr std::array<int32_t, 8> kScatterLanes = inverse(kGatherLanes);
static_assert(kScatterLanes[1] == 2 && kScatterLanes[4] == 1);

INV3_INLINE __m256i load_bytes(const std::array<int8_t, 32> &t) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t.data()));
}
INV3_INLINE __m256i load_dwords(const std::array<int32_t, 8> &t) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t.data()));
}

// The layout permutation of 32 coefficient bytes: afterwards byte 8b + i
// holds coefficient 4i + b of the 32 (lane b, bits 0..7 of this chunk).
INV3_INLINE __m256i to_lane_order(__m256i bytes) {
  bytes = _mm256_shuffle_epi8(bytes, load_bytes(kTranspose4x4));
  return _mm256_permutevar8x32_epi32(bytes, load_dwords(kGatherLanes));
}
// The inverse of to_lane_order.
INV3_INLINE __m256i from_lane_order(__m256i bytes) {
  bytes = _mm256_permutevar8x32_epi32(bytes, load_dwords(kScatterLanes));
  return _mm256_shuffle_epi8(bytes, load_bytes(kTranspose4x4));
}

// Bit 0 of every byte, collected in byte order.  The 16-bit shift moves
// bit 0 of each byte to bit 7 of the same byte; movemask reads bit 7.
INV3_INLINE uint32_t bit0_of_bytes(__m256i x) { return uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(x, 7))); }

// The plane vector from the 32-bit masks m[0..7] of a block's eight chunks,
// where byte b of m[j] is lane b, bits 8j..8j+7: a transpose of 4x8 bytes.
INV3_INLINE __m256i plane_from_chunk_masks(const uint32_t m[kChunksPerBlock]) {
  __m256i x = _mm256_setr_epi32(int(m[0]), int(m[1]), int(m[2]), int(m[3]), int(m[4]), int(m[5]), int(m[6]),
                                int(m[7]));
  x = _mm256_shuffle_epi8(x, load_bytes(kTranspose4x4));
  return _mm256_permutevar8x32_epi32(x, load_dwords(kGatherLanes));
}

// pack_block(bytes): the planes of 256 coefficient bytes.
INV3_INLINE Planes pack_block(const unsigned char *bytes) {
  uint32_t nz[kChunksPerBlock], neg[kChunksPerBlock];
  for (int j = 0; j < kChunksPerBlock; ++j) {
    __m256i x = to_lane_order(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + kChunk * j)));
    nz[j] = bit0_of_bytes(x);
    // Bit 0 of x & (x >> 1) is bit 0 AND bit 1 of each byte; the bit that the
    // 16-bit shift brings in from the next byte lands in bit 7, which is ignored.
    neg[j] = bit0_of_bytes(_mm256_and_si256(x, _mm256_srli_epi16(x, 1)));
  }
  return {plane_from_chunk_masks(nz), plane_from_chunk_masks(neg)};
}

// Byte k of every 8: bit k set (the bit an expanded mask byte tests), and
// the byte of a 32-bit mask that feeds byte i of the expansion (i / 8).
consteval std::array<int8_t, 32> bit_of_byte() {
  std::array<int8_t, 32> t{};
  for (int i = 0; i < 32; ++i) t[i] = int8_t(1 << (i % 8));
  return t;
}
consteval std::array<int8_t, 32> mask_byte_of_byte() {
  std::array<int8_t, 32> t{};
  for (int i = 0; i < 32; ++i) t[i] = int8_t(i / 8);  // in-lane index: the mask is in every dword
  return t;
}
inline constexpr std::array<int8_t, 32> kBitOfByte = bit_of_byte();
inline constexpr std::array<int8_t, 32> kMaskByteOfByte = mask_byte_of_byte();
static_assert(kBitOfByte[9] == 2 && kMaskByteOfByte[31] == 3 && kMaskByteOfByte[16] == 2);

// 0xFF in byte i where bit i of m is set, else 0.
INV3_INLINE __m256i bytes_of_mask(uint32_t m) {
  __m256i x = _mm256_shuffle_epi8(_mm256_set1_epi32(int(m)), load_bytes(kMaskByteOfByte));
  const __m256i bit = load_bytes(kBitOfByte);
  return _mm256_cmpeq_epi8(_mm256_and_si256(x, bit), bit);
}

// The 32-bit masks m[0..7] of a plane vector, the inverse of
// plane_from_chunk_masks.
INV3_INLINE void chunk_masks_of_plane(__m256i plane, uint32_t m[kChunksPerBlock]) {
  plane = _mm256_permutevar8x32_epi32(plane, load_dwords(kScatterLanes));
  plane = _mm256_shuffle_epi8(plane, load_bytes(kTranspose4x4));
  alignas(32) uint32_t words[kChunksPerBlock];
  _mm256_store_si256(reinterpret_cast<__m256i *>(words), plane);
  for (int j = 0; j < kChunksPerBlock; ++j) m[j] = words[j];
}

// unpack_block(p, bytes): 256 coefficient bytes 0, 1 or 0xFF from the planes.
INV3_INLINE void unpack_block(Planes p, unsigned char *bytes) {
  uint32_t nz[kChunksPerBlock], neg[kChunksPerBlock];
  chunk_masks_of_plane(p.nz, nz);
  chunk_masks_of_plane(p.neg, neg);
  const __m256i one = _mm256_set1_epi8(1);
  for (int j = 0; j < kChunksPerBlock; ++j) {
    // neg is set only where nz is: 1 | 0xFF = 0xFF for -1, 1 for 1, 0 for 0.
    __m256i x = _mm256_or_si256(_mm256_and_si256(bytes_of_mask(nz[j]), one), bytes_of_mask(neg[j]));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes + kChunk * j), from_lane_order(x));
  }
}

// Bytes 31..0 of x.
INV3_INLINE __m256i reverse32(__m256i x) {
  static constexpr auto pattern = [] {
    std::array<int8_t, 32> t{};
    for (int i = 0; i < 32; ++i) t[i] = int8_t(15 - i % 16);
    return t;
  }();
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, load_bytes(pattern)), 0x4E);
}

// to[k] = from[n - 1 - k] for n a multiple of 32.
template <int n>
INV3_INLINE void reverse_bytes(unsigned char *to, const unsigned char *from) {
  static_assert(n % kChunk == 0);
  for (int i = 0; i < n; i += kChunk)
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i),
                        reverse32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + n - kChunk - i))));
}

#undef INV3_INLINE

}  // namespace
}  // namespace inv3

#endif
