// The stack of the KEM's entry points: what a call leaves behind and how
// deep it goes.
//
// Wipe: each entry point runs in a thread whose stack below the calling
// frame is painted with one byte; afterwards that region holds only paint
// and zeros, apart from the few words directly below the caller's stack
// pointer that the calls themselves leave (kSlotWindow, below), and the
// vector registers are zero.  Each entry
// point has been called once before on the main thread, so that lazy
// binding, which saves the vector registers on the stack at a symbol's first
// call, has run for everything it calls.
//
// Budget: each entry point runs in a thread with exactly its stated budget
// (stack_budget.h) plus kMargin of stack below the caller's frame and a
// guard page below that: a call that goes deeper dies on the guard page.
//
// Built a second time as kem_stack_seam_test, linked with the test build of
// the clearing routine, whose switch skips the stores: there the same check
// must find what the KEM left (the session key among it), the depth each
// entry point reaches is measured from the paint, and a budget halved must
// die on the guard page.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <alloca.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto_kem.h"
#include "crypto_kem/sntrup761/avx/stack_budget.h"
#include "sntrup761.h"

#ifdef SNTRUP_STACK_WIPE_TEST_SEAM
extern "C" volatile int sntrup_stack_wipe_test_skip;
#endif

namespace {

constexpr auto kCbi = sntrup::kem::stack_budget::kConstbranchindex;
constexpr auto kTl = sntrup::kem::stack_budget::kTimingleaks;

constexpr unsigned char kPaint = 0x5A;
constexpr std::size_t kPage = 4096;
// The words that a call legitimately leaves directly below the caller's
// stack pointer, none of them derived from a secret: the return address
// into the caller (the small lambda of the table), that lambda's own
// frame when the compiler does not make its call a tail call (a return
// address and an alignment slot), the clearing routine's saved rbp and rbx,
// and the entry point's frame in a build where its call of the routine is
// not a tail call.  The routine's alignment padding (up to 24 bytes) is
// never written.  At most kMaxSlots words, all within kSlotWindow bytes.
constexpr std::size_t kSlotWindow = 128;
constexpr std::size_t kMaxSlots = 8;
// The stack the guarded call has beyond the budget: the frame of the small
// lambda between the test and the entry point.
constexpr std::size_t kMargin = 512;
constexpr std::size_t kBatchKeys = 129;  // two blocks (65 and 64 keys)

struct Buffers {
  unsigned char pk[SNTRUP761_PUBLICKEYBYTES], sk[SNTRUP761_SECRETKEYBYTES];
  unsigned char ct[SNTRUP761_CIPHERTEXTBYTES], k[SNTRUP761_BYTES];
  unsigned char seed[SNTRUP761_SEEDBYTES];
  unsigned char batch_pk[kBatchKeys * SNTRUP761_PUBLICKEYBYTES], batch_sk[kBatchKeys * SNTRUP761_SECRETKEYBYTES];
};

// A key pair and a ciphertext under it, shared by the cases (on the heap:
// nothing of the test's own lies on the painted stack).
Buffers &buffers() {
  static Buffers *b = [] {
    auto *p = new Buffers{};
    for (std::size_t i = 0; i < sizeof p->seed; ++i) p->seed[i] = static_cast<unsigned char>(7 * i + 3);
    sntrup761_keypair(p->pk, p->sk);
    sntrup761_enc(p->ct, p->k, p->pk);
    return p;
  }();
  return *b;
}

struct EntryPoint {
  const char *name;
  std::size_t budget;
  int (*call)(Buffers &);
  bool has_session_key;  // writes b.k
};

// The constbranchindex entries through the umbrella names (the same symbols).
const EntryPoint kEntryPoints[] = {
    {"keypair", kCbi.keypair, [](Buffers &b) { return sntrup761_keypair(b.pk, b.sk); }, false},
    {"keypair_derand", kCbi.keypair,
     [](Buffers &b) { return sntrup761_keypair_derand(b.pk, b.sk, b.seed); }, false},
    {"enc", kCbi.enc, [](Buffers &b) { return sntrup761_enc(b.ct, b.k, b.pk); }, true},
    {"enc_derand", kCbi.enc, [](Buffers &b) { return sntrup761_enc_derand(b.ct, b.k, b.pk, b.seed); }, true},
    {"dec", kCbi.dec, [](Buffers &b) { return sntrup761_dec(b.k, b.ct, b.sk); }, true},
    {"keypair_batch", kCbi.keypair_batch,
     [](Buffers &b) { return sntrup761_keypair_batch(b.batch_pk, b.batch_sk, kBatchKeys); }, false},
    {"keypair_batch_derand", kCbi.keypair_batch,
     [](Buffers &b) { return sntrup761_keypair_batch_derand(b.batch_pk, b.batch_sk, kBatchKeys, b.seed); }, false},
    {"timingleaks_keypair", kTl.keypair,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_keypair(b.pk, b.sk); }, false},
    {"timingleaks_keypair_derand", kTl.keypair,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_keypair_derand(b.pk, b.sk, b.seed); }, false},
    {"timingleaks_enc", kTl.enc,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_enc(b.ct, b.k, b.pk); }, true},
    {"timingleaks_enc_derand", kTl.enc,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_enc_derand(b.ct, b.k, b.pk, b.seed); }, true},
    {"timingleaks_dec", kTl.dec,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_dec(b.k, b.ct, b.sk); }, true},
    {"timingleaks_keypair_batch", kTl.keypair_batch,
     [](Buffers &b) { return crypto_kem_sntrup761_avx_timingleaks_keypair_batch(b.batch_pk, b.batch_sk, kBatchKeys); },
     false},
    {"timingleaks_keypair_batch_derand", kTl.keypair_batch,
     [](Buffers &b) {
       return crypto_kem_sntrup761_avx_timingleaks_keypair_batch_derand(b.batch_pk, b.batch_sk, kBatchKeys, b.seed);
     },
     false},
};

[[gnu::always_inline]] inline char *stack_pointer() {
  char *sp;
  asm volatile("movq %%rsp, %0" : "=r"(sp));
  return sp;
}

// A thread on a stack of the test's own: stack_bytes of it, with an
// inaccessible guard page below, running body(lowest usable byte).
template <class Body>
void in_thread_on_own_stack(std::size_t stack_bytes, Body body) {
  const std::size_t size = (stack_bytes + kPage - 1) / kPage * kPage;
  void *map = mmap(nullptr, kPage + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char *lo = static_cast<char *>(map) + kPage;
  ASSERT_EQ(mprotect(map, kPage, PROT_NONE), 0);
  struct Start {
    Body *body;
    char *lo;
  } start{&body, lo};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstack(&attr, lo, size), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *p) -> void * {
                  auto *s = static_cast<Start *>(p);
                  (*s->body)(s->lo);
                  return nullptr;
                },
                &start),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  munmap(map, kPage + size);
}

// What a painted region holds after a call.
struct Scan {
  int result;
  std::size_t depth;          // bytes below sp down to the lowest byte that is not paint
  std::size_t dirty_words;    // 8-byte words below the slot window holding neither paint nor zero
  std::size_t lowest_dirty;   // offset below sp of the lowest of them
  std::size_t slots;          // such words inside the slot window
  bool session_key_found;     // a copy of the 32-byte session key in the region
  bool vector_registers_nonzero;  // ymm0..15 on return
};

// Paints [lo, sp), calls the entry point, and reads the region before
// anything else can write below sp: the painting and the scan are plain
// loops and inline assembly, with no call.
[[gnu::noinline]] Scan call_painted(const EntryPoint &entry, char *lo) {
  Buffers &b = buffers();
  char *sp = stack_pointer();
  {
    char *p = lo;
    std::size_t n = static_cast<std::size_t>(sp - lo);
    asm volatile("rep stosb" : "+D"(p), "+c"(n) : "a"(kPaint) : "memory");
  }
  Scan s{};
  s.result = entry.call(b);
  // The vector registers as the call left them: no vector instruction can
  // come between (none is live across a call).
  alignas(32) unsigned char ymm[16][32];
  asm volatile(
      "vmovdqa %%ymm0, 0(%0)\n vmovdqa %%ymm1, 32(%0)\n vmovdqa %%ymm2, 64(%0)\n vmovdqa %%ymm3, 96(%0)\n"
      "vmovdqa %%ymm4, 128(%0)\n vmovdqa %%ymm5, 160(%0)\n vmovdqa %%ymm6, 192(%0)\n vmovdqa %%ymm7, 224(%0)\n"
      "vmovdqa %%ymm8, 256(%0)\n vmovdqa %%ymm9, 288(%0)\n vmovdqa %%ymm10, 320(%0)\n vmovdqa %%ymm11, 352(%0)\n"
      "vmovdqa %%ymm12, 384(%0)\n vmovdqa %%ymm13, 416(%0)\n vmovdqa %%ymm14, 448(%0)\n vmovdqa %%ymm15, 480(%0)\n"
      :
      : "r"(&ymm[0][0])
      : "memory");
  for (const auto &reg : ymm)
    for (unsigned char c : reg) s.vector_registers_nonzero |= c != 0;
  s.depth = 0;
  for (char *p = lo; p < sp; ++p)
    if (static_cast<unsigned char>(*p) != kPaint) {
      s.depth = static_cast<std::size_t>(sp - p);
      break;
    }
  for (char *w = sp - 8; w >= lo; w -= 8) {
    bool dirty = false;
    for (int i = 0; i < 8; ++i) {
      const unsigned char c = static_cast<unsigned char>(w[i]);
      dirty |= c != kPaint && c != 0;
    }
    if (!dirty) continue;
    const std::size_t offset = static_cast<std::size_t>(sp - w);
    if (offset <= kSlotWindow) {
      ++s.slots;
    } else {
      ++s.dirty_words;
      s.lowest_dirty = offset;
    }
  }
  for (char *p = lo; p + sizeof b.k <= sp && entry.has_session_key; ++p) {
    bool same = true;
    for (std::size_t i = 0; i < sizeof b.k; ++i) same &= static_cast<unsigned char>(p[i]) == b.k[i];
    if (same) {
      s.session_key_found = true;
      break;
    }
  }
  return s;
}

Scan run_painted(const EntryPoint &entry) {
  entry.call(buffers());  // the first call, with its lazy binding, elsewhere
  Scan scan{};
  // Room for the thread's own start and its TLS above the painted region.
  in_thread_on_own_stack(4 * entry.budget + 64 * 1024, [&](char *lo) { scan = call_painted(entry, lo); });
  return scan;
}

// Calls the entry point with bytes + kMargin of stack below this frame and
// a guard page below that: the guard goes at the page boundary at or below
// sp - bytes - kMargin, and alloca takes up the rest of that page.
[[gnu::noinline]] int call_guarded(const EntryPoint &entry, std::size_t bytes) {
  const auto sp = reinterpret_cast<std::uintptr_t>(stack_pointer());
  const std::uintptr_t guard_top = (sp - bytes - kMargin) / kPage * kPage;
  char *const guard = reinterpret_cast<char *>(guard_top - kPage);
  if (mprotect(guard, kPage, PROT_NONE) != 0) return -1;
  volatile char *pad = static_cast<char *>(alloca(sp - guard_top - bytes - kMargin));
  pad[0] = 0;
  const int result = entry.call(buffers());
  return mprotect(guard, kPage, PROT_READ | PROT_WRITE) == 0 ? result : -1;
}

// The entry point's first call may be this one, lazy binding included.
void run_guarded(const EntryPoint &entry, std::size_t bytes) {
  buffers();  // the shared key pair, made on this thread
  int result = -1;
  in_thread_on_own_stack(bytes + 64 * 1024, [&](char *) { result = call_guarded(entry, bytes); });
  EXPECT_EQ(result, 0);
}

class KemStack : public ::testing::TestWithParam<EntryPoint> {};

TEST_P(KemStack, LeavesOnlyPaintAndZerosBelowTheCallersFrame) {
  const EntryPoint &entry = GetParam();
  const Scan s = run_painted(entry);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.dirty_words, 0u) << "the lowest at " << s.lowest_dirty << " bytes below the caller's stack pointer";
  EXPECT_LE(s.slots, kMaxSlots);
  EXPECT_FALSE(s.session_key_found);
  EXPECT_FALSE(s.vector_registers_nonzero);
  // The wipe itself reaches the whole budget: the region is written that deep.
  EXPECT_GE(s.depth, entry.budget);
}

TEST_P(KemStack, StaysWithinItsBudget) {
  const EntryPoint &entry = GetParam();
  run_guarded(entry, entry.budget);
}

#ifdef SNTRUP_STACK_WIPE_TEST_SEAM
struct SkippedWipe {
  SkippedWipe() { sntrup_stack_wipe_test_skip = 1; }
  ~SkippedWipe() { sntrup_stack_wipe_test_skip = 0; }
};

// Without the stores the same check fails: the KEM's frames stay behind,
// the session key among them.  The paint also shows how deep the call went.
TEST_P(KemStack, WithTheWipeSkippedTheCheckFindsWhatItLeft) {
  const EntryPoint &entry = GetParam();
  Scan s;
  {
    SkippedWipe skip;
    s = run_painted(entry);
  }
  EXPECT_GT(s.dirty_words, 0u);
  EXPECT_EQ(s.session_key_found, entry.has_session_key);
  EXPECT_LE(s.depth, entry.budget);
  std::printf("%s: %zu bytes of stack below the caller's frame (budget %zu)\n", entry.name, s.depth, entry.budget);
  RecordProperty("stack_bytes", std::to_string(s.depth));
}

// The guard page catches a call that needs more than it is given.
TEST_P(KemStack, DiesOnTheGuardPageWithHalfItsBudget) {
  const EntryPoint &entry = GetParam();
  entry.call(buffers());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Killed by SIGSEGV; under AddressSanitizer, its report of the overflow and exit status 1.
  EXPECT_EXIT(run_guarded(entry, entry.budget / 2), [](int status) { return status != 0; }, "");
}
#endif

INSTANTIATE_TEST_SUITE_P(EntryPoints, KemStack, ::testing::ValuesIn(kEntryPoints),
                         [](const ::testing::TestParamInfo<EntryPoint> &info) { return std::string(info.param.name); });

}  // namespace
