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

// The budgets of one KEM build, each for its entry point in both forms
// (with randombytes and _derand).
struct Budgets {
  std::size_t keypair;
  std::size_t enc;
  std::size_t dec;
  std::size_t keypair_batch;  // for any number of keys: no more than one key pair
};

// The peaks measured with GCC and clang (README), rounded up with a few
// hundred bytes to spare (about 1 KB for key generation); the Rq reciprocal
// takes most of key generation's, the products in Rq and R3 most of
// encapsulation's and decapsulation's.  Every byte of a budget costs its
// entry point a store at the end (about 40 bytes a cycle), so they are
// kept tight: encapsulation's is about 1 % of its time.  Encapsulation's is
// held at 10 KB by the AddressSanitizer build (40792 bytes, within four
// times it).
inline constexpr Budgets kConstbranchindex{
    .keypair = 56 * kKiB * kScale,
    .enc = 10 * kKiB * kScale,
    .dec = 63 * kKiB / 4 * kScale,
    .keypair_batch = 56 * kKiB * kScale,
};
inline constexpr Budgets kTimingleaks{
    .keypair = 56 * kKiB * kScale,
    .enc = 15 * kKiB * kScale,
    .dec = 33 * kKiB / 2 * kScale,
    .keypair_batch = 56 * kKiB * kScale,
};

// The batch reaches no deeper than one key pair, for any number of keys.
static_assert(kConstbranchindex.keypair_batch <= kConstbranchindex.keypair);
static_assert(kTimingleaks.keypair_batch <= kTimingleaks.keypair);

// The budgets of the KEM build being compiled (SNTRUP_KEM_TIMINGLEAKS is
// set for the timingleaks one).
#ifdef SNTRUP_KEM_TIMINGLEAKS
inline constexpr Budgets kThisBuild = kTimingleaks;
#else
inline constexpr Budgets kThisBuild = kConstbranchindex;
#endif

}  // namespace sntrup::kem::stack_budget

#endif
