// Scalar model of the SHA-512 compression function, written from its
// definition: the block function is checked against it with arbitrary states.
#ifndef SNTRUP_TESTS_REFERENCE_SHA512_H
#define SNTRUP_TESTS_REFERENCE_SHA512_H

#include <array>
#include <cstdint>

namespace reference {

// The eight chaining words, H0 first.
using Sha512State = std::array<uint64_t, 8>;

// H0..H7 of SHA-512: the fractional bits of the square roots of the first eight primes.
Sha512State sha512_initial_state();

// Compresses one 128-byte block into state.
void sha512_compress(Sha512State &state, const unsigned char *block);

// The state as 64 bytes, each word big-endian, and back.
std::array<unsigned char, 64> sha512_state_bytes(const Sha512State &state);
Sha512State sha512_state_words(const unsigned char *bytes);

}  // namespace reference

#endif
