// The stack budget of each KEM entry point: the bytes below its caller's
// frame that a call may use, and that the entry point zeroes before it
// returns (common/stack_wipe.h).  The README's table states them; a test
// runs each entry point on a stack of its budget with a guard page below.
//
// The figures hold for the library's own builds; the sanitizers' builds
// have larger ones (below).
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

constexpr std::size_t kKiB = 1024;

// The budgets of one KEM build, each for its entry point in both forms
// (with randombytes and _derand).
struct Budgets {
  std::size_t keypair;
  std::size_t enc;
  std::size_t dec;
  std::size_t keypair_batch;  // for any number of keys: no more than one key pair
};

#ifndef SNTRUP_STACK_BUDGET_SANITIZED
// The peaks measured with GCC and clang (README), rounded up with a few
// hundred bytes to spare (about 1-2 KB for key generation); the Rq
// reciprocal takes most of key generation's, the products in Rq and R3 most
// of encapsulation's and decapsulation's.  Every byte of a budget costs its
// entry point a store at the end (about 40 bytes a cycle), so they are kept
// tight: encapsulation's and decapsulation's are 0.9-1.15 % of their time
// (README).
inline constexpr Budgets kConstbranchindex{
    .keypair = 34 * kKiB,
    .enc = 78 * kKiB / 8,
    .dec = 13 * kKiB,
    .keypair_batch = 34 * kKiB,
};
inline constexpr Budgets kTimingleaks{
    .keypair = 34 * kKiB,
    .enc = 71 * kKiB / 8,
    .dec = 70 * kKiB / 8,
    .keypair_batch = 34 * kKiB,
};

// The batch reaches no deeper than one key pair, for any number of keys.
static_assert(kConstbranchindex.keypair_batch <= kConstbranchindex.keypair);
static_assert(kTimingleaks.keypair_batch <= kTimingleaks.keypair);
#else
// The sanitizers' redzones and shadow bookkeeping make every frame larger,
// and not in proportion (the batch's frames grow most): those builds have
// budgets of their own, the AddressSanitizer peaks (GCC) with about 15 %
// to spare.
inline constexpr Budgets kConstbranchindex{
    .keypair = 72 * kKiB,
    .enc = 48 * kKiB,
    .dec = 50 * kKiB,
    .keypair_batch = 256 * kKiB,
};
inline constexpr Budgets kTimingleaks{
    .keypair = 72 * kKiB,
    .enc = 30 * kKiB,
    .dec = 29 * kKiB,
    .keypair_batch = 256 * kKiB,
};
#endif

// The budgets of the KEM build being compiled (SNTRUP_KEM_TIMINGLEAKS is
// set for the timingleaks one).
#ifdef SNTRUP_KEM_TIMINGLEAKS
inline constexpr Budgets kThisBuild = kTimingleaks;
#else
inline constexpr Budgets kThisBuild = kConstbranchindex;
#endif

}  // namespace sntrup::kem::stack_budget

#endif
