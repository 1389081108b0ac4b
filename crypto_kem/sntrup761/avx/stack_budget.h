// The stack budget of each KEM entry point: the bytes below its caller's
// frame that a call may use, and that the entry point zeroes before it
// returns (common/stack_wipe.h).  The README's table states them; a test
// runs each entry point on a stack of its budget with a guard page below.
//
// The figures hold for the library's own builds; the sanitizers' redzones
// and shadow bookkeeping make every frame larger, so those builds scale them.
#ifndef SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_STACK_BUDGET_H
#define SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_STACK_BUDGET_H

#include <cstddef>

namespace sntrup::kem::stack_budget {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SNTRUP_STACK_BUDGET_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SNTRUP_STACK_BUDGET_SANITIZED 1
#endif
#endif
#ifdef SNTRUP_STACK_BUDGET_SANITIZED
inline constexpr std::size_t kScale = 4;
#else
inline constexpr std::size_t kScale = 1;
#endif

constexpr std::size_t kKiB = 1024;

// keypair and keypair_derand.
inline constexpr std::size_t kKeypair = 128 * kKiB * kScale;
// enc and enc_derand.
inline constexpr std::size_t kEnc = 32 * kKiB * kScale;
// dec.
inline constexpr std::size_t kDec = 32 * kKiB * kScale;
// keypair_batch and keypair_batch_derand, for any number of keys.
inline constexpr std::size_t kKeypairBatch = 128 * kKiB * kScale;

}  // namespace sntrup::kem::stack_budget

#endif
