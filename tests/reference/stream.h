// Scalar models of the Salsa20 and ChaCha20 keystreams, written from the
// definitions of the two ciphers: the 4x4 matrix of words, the quarter
// rounds, the input words added, the block as sixteen little-endian words.
// Blocks are addressed by a full 64-bit counter.
#ifndef SNTRUP_TESTS_REFERENCE_STREAM_H
#define SNTRUP_TESTS_REFERENCE_STREAM_H

#include <array>
#include <cstdint>
#include <vector>

namespace reference {

enum class Cipher { salsa20, salsa2012, chacha20 };

using Block = std::array<unsigned char, 64>;

// The block of the given counter for a key of 32 bytes (key_bytes 32) or of
// 16 bytes (key_bytes 16), and an 8-byte IV.
Block stream_block(Cipher cipher, const unsigned char *key, int key_bytes, const unsigned char *iv, uint64_t counter);

// n bytes of the stream starting at block counter `first`.
std::vector<unsigned char> keystream(Cipher cipher, const unsigned char *key, int key_bytes, const unsigned char *iv,
                                     uint64_t first, std::size_t n);

}  // namespace reference

#endif
