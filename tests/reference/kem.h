// A scalar model of the whole KEM, written from the mathematics of the
// scheme: key generation (reciprocals by the extended Euclidean algorithm),
// encapsulation and decapsulation, with the library's byte layouts and the
// same order and sizes of random-byte draws.  The oracle of the KEM tests.
#ifndef SNTRUP_TESTS_REFERENCE_KEM_H
#define SNTRUP_TESTS_REFERENCE_KEM_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "reference/small.h"

namespace reference {

constexpr size_t kPublicKeyBytes = 1158;
constexpr size_t kSecretKeyBytes = 1763;
constexpr size_t kCiphertextBytes = 1039;
constexpr size_t kSessionKeyBytes = 32;
constexpr size_t kRoundedBytes = 1007;
constexpr size_t kRandomWordBytes = 4 * kP;  // one draw of 761 little-endian words

// Secret-key fields: offset of each.
constexpr size_t kSkF = 0, kSkGinv = 191, kSkPublicKey = 382, kSkRho = 1540, kSkPkHash = 1731;

using PublicKey = std::array<uint8_t, kPublicKeyBytes>;
using SecretKey = std::array<uint8_t, kSecretKeyBytes>;
using Ciphertext = std::array<uint8_t, kCiphertextBytes>;
using SessionKey = std::array<uint8_t, kSessionKeyBytes>;
using Hash = std::array<uint8_t, 32>;

// The random-byte source the model draws from: (buffer, length).
using RandomSource = std::function<void(uint8_t *, size_t)>;

// First 32 bytes of SHA-512(prefix || data).
Hash hash_prefixed(uint8_t prefix, const uint8_t *data, size_t length);

// The 761 little-endian words of one 3044-byte draw.
std::array<uint32_t, kP> random_words(const RandomSource &random);
// A short polynomial from 761 random words: 286 positions chosen by the
// order of the words' upper bits, each sign from bit 1 of its word.
Small short_from_words(const std::array<uint32_t, kP> &L);
// A ternary polynomial from 761 random words, coefficient (3 * (L & 2^30-1)) >> 30, minus 1.
Small ternary_from_words(const std::array<uint32_t, kP> &L);

void keypair(PublicKey &pk, SecretKey &sk, const RandomSource &random);
void enc(Ciphertext &c, SessionKey &k, const PublicKey &pk, const RandomSource &random);
void dec(SessionKey &k, const Ciphertext &c, const SecretKey &sk);

// Encapsulation with a given short r (no randomness drawn).
void enc_with(Ciphertext &c, SessionKey &k, const PublicKey &pk, const Small &r);
// The session key of a rejected ciphertext: Hash_0(Hash_3(rho) || c).
SessionKey rejection_key(const Ciphertext &c, const SecretKey &sk);

}  // namespace reference

#endif
