// Salsa20 and ChaCha20 from their definitions: the quarter-rounds on a plain
// 4x4 matrix of words, one block at a time.
#include "reference/stream.h"

#include <bit>
#include <cstring>

namespace reference {
namespace {

using Matrix = std::array<uint32_t, 16>;

uint32_t le32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// "expand 32-byte k" for 32-byte keys, "expand 16-byte k" for 16-byte keys.
std::array<uint32_t, 4> constants(int key_bytes) {
  const char *phrase = key_bytes == 32 ? "expand 32-byte k" : "expand 16-byte k";
  std::array<uint32_t, 4> c;
  for (int i = 0; i < 4; ++i) c[i] = le32(reinterpret_cast<const unsigned char *>(phrase) + 4 * i);
  return c;
}

void salsa_quarter(Matrix &x, int a, int b, int c, int d) {
  x[b] ^= std::rotl(x[a] + x[d], 7);
  x[c] ^= std::rotl(x[b] + x[a], 9);
  x[d] ^= std::rotl(x[c] + x[b], 13);
  x[a] ^= std::rotl(x[d] + x[c], 18);
}

// The matrix (row-major): constants on the diagonal, key words 1..4 and
// 11..14, IV words 6, 7, counter words 8 (low) and 9 (high).
Matrix salsa_input(const unsigned char *key, int key_bytes, const unsigned char *iv, uint64_t counter) {
  const auto c = constants(key_bytes);
  const unsigned char *second = key_bytes == 32 ? key + 16 : key;
  Matrix x{};
  x[0] = c[0], x[5] = c[1], x[10] = c[2], x[15] = c[3];
  for (int i = 0; i < 4; ++i) x[1 + i] = le32(key + 4 * i), x[11 + i] = le32(second + 4 * i);
  x[6] = le32(iv), x[7] = le32(iv + 4);
  x[8] = uint32_t(counter), x[9] = uint32_t(counter >> 32);
  return x;
}

Matrix salsa_permute(Matrix x, int rounds) {
  for (int r = 0; r < rounds; r += 2) {
    // Column round: each column from its diagonal element downwards.
    salsa_quarter(x, 0, 4, 8, 12), salsa_quarter(x, 5, 9, 13, 1);
    salsa_quarter(x, 10, 14, 2, 6), salsa_quarter(x, 15, 3, 7, 11);
    // Row round: each row from its diagonal element rightwards.
    salsa_quarter(x, 0, 1, 2, 3), salsa_quarter(x, 5, 6, 7, 4);
    salsa_quarter(x, 10, 11, 8, 9), salsa_quarter(x, 15, 12, 13, 14);
  }
  return x;
}

void chacha_quarter(Matrix &x, int a, int b, int c, int d) {
  x[a] += x[b], x[d] = std::rotl(x[d] ^ x[a], 16);
  x[c] += x[d], x[b] = std::rotl(x[b] ^ x[c], 12);
  x[a] += x[b], x[d] = std::rotl(x[d] ^ x[a], 8);
  x[c] += x[d], x[b] = std::rotl(x[b] ^ x[c], 7);
}

// Rows: constants, key, key (or the 16-byte key again), counter and IV.
Matrix chacha_input(const unsigned char *key, int key_bytes, const unsigned char *iv, uint64_t counter) {
  const auto c = constants(key_bytes);
  const unsigned char *second = key_bytes == 32 ? key + 16 : key;
  Matrix x{};
  for (int i = 0; i < 4; ++i) x[i] = c[i], x[4 + i] = le32(key + 4 * i), x[8 + i] = le32(second + 4 * i);
  x[12] = uint32_t(counter), x[13] = uint32_t(counter >> 32);
  x[14] = le32(iv), x[15] = le32(iv + 4);
  return x;
}

Matrix chacha_permute(Matrix x) {
  for (int r = 0; r < 20; r += 2) {
    chacha_quarter(x, 0, 4, 8, 12), chacha_quarter(x, 1, 5, 9, 13);
    chacha_quarter(x, 2, 6, 10, 14), chacha_quarter(x, 3, 7, 11, 15);
    chacha_quarter(x, 0, 5, 10, 15), chacha_quarter(x, 1, 6, 11, 12);
    chacha_quarter(x, 2, 7, 8, 13), chacha_quarter(x, 3, 4, 9, 14);
  }
  return x;
}

}  // namespace

Block stream_block(Cipher cipher, const unsigned char *key, int key_bytes, const unsigned char *iv, uint64_t counter) {
  Matrix in, out;
  if (cipher == Cipher::chacha20) {
    in = chacha_input(key, key_bytes, iv, counter);
    out = chacha_permute(in);
  } else {
    in = salsa_input(key, key_bytes, iv, counter);
    out = salsa_permute(in, cipher == Cipher::salsa20 ? 20 : 12);
  }
  Block b;
  for (int i = 0; i < 16; ++i) {
    uint32_t w = out[i] + in[i];
    for (int j = 0; j < 4; ++j) b[4 * i + j] = static_cast<unsigned char>(w >> (8 * j));
  }
  return b;
}

std::vector<unsigned char> keystream(Cipher cipher, const unsigned char *key, int key_bytes, const unsigned char *iv,
                                     uint64_t first, std::size_t n) {
  std::vector<unsigned char> s(n);
  for (std::size_t at = 0; at < n; at += 64, ++first) {
    Block b = stream_block(cipher, key, key_bytes, iv, first);
    std::memcpy(s.data() + at, b.data(), std::min<std::size_t>(64, n - at));
  }
  return s;
}

}  // namespace reference
