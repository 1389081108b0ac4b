// kernelrandombytes through its entropy seam, the buffer walk that both
// random-byte sources share, and the known source, also from several
// threads at once.
#include <gtest/gtest.h>
#include <cryptopp/chacha.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "../randombytes/buffered.h"
#include "crypto_rng.h"
#include "fresh_process.h"
#include "randombytes.h"
#include "threads.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The entropy seam: records each call's offset in the buffer of the test
// and its length, fills the bytes with the call's number, and can fail.
struct EntropySeam {
  const unsigned char *base = nullptr;
  std::vector<std::pair<size_t, size_t>> calls;  // (offset, length)
  int interruptions = 0;                         // calls to fail with EINTR first
  int error = 0;                                 // then fail every call with this
} seam;

}  // namespace

extern "C" int kernelrandombytes_getentropy(void *buf, size_t len) {
  auto *p = static_cast<unsigned char *>(buf);
  seam.calls.emplace_back(size_t(p - seam.base), len);
  if (seam.interruptions > 0) {
    --seam.interruptions;
    errno = EINTR;
    return -1;
  }
  if (seam.error) {
    errno = seam.error;
    return -1;
  }
  std::memset(p, int(seam.calls.size()), len);
  return 0;
}

namespace {

void reset_seam(const unsigned char *base) { seam = EntropySeam{base, {}, 0, 0}; }

}  // namespace

TEST(Kernelrandombytes, CallsOfAtMost256BytesFillEveryByte) {
  using Calls = std::vector<std::pair<size_t, size_t>>;
  const struct {
    size_t length;
    Calls calls;
  } cases[] = {
      {0, {}},
      {1, {{0, 1}}},
      {256, {{0, 256}}},
      {300, {{0, 256}, {256, 44}}},
      {512, {{0, 256}, {256, 256}}},
      {513, {{0, 256}, {256, 256}, {512, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    Bytes x(c.length + 1, 0);
    reset_seam(x.data());
    kernelrandombytes(x.data(), c.length);
    EXPECT_EQ(seam.calls, c.calls);
    for (size_t i = 0; i < c.length; ++i) ASSERT_EQ(x[i], i / 256 + 1) << "byte " << i;
    EXPECT_EQ(x[c.length], 0) << "wrote past the end";
  }
}

TEST(Kernelrandombytes, RetriesAnInterruptedCall) {
  Bytes x(300, 0);
  reset_seam(x.data());
  seam.interruptions = 2;
  kernelrandombytes(x.data(), x.size());
  using Calls = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(seam.calls, (Calls{{0, 256}, {0, 256}, {0, 256}, {256, 44}}));
  EXPECT_EQ(x[0], 3);
  EXPECT_EQ(x[299], 4);
}

TEST(KernelrandombytesDeathTest, AFailedCallStopsTheProcessWithAMessage) {
  // Never a return with unfilled bytes: the process stops, also when the
  // failure comes after bytes were filled.
  for (int error : {EIO, ENOSYS, EFAULT}) {
    SCOPED_TRACE(error);
    unsigned char x[40];
    reset_seam(x);
    seam.error = error;
    EXPECT_DEATH(kernelrandombytes(x, sizeof x), std::string("kernelrandombytes: getentropy failed: ") + std::strerror(error));
  }
  Bytes x(600);
  reset_seam(x.data());
  EXPECT_DEATH(
      {
        kernelrandombytes(x.data(), 256);  // served
        seam.error = EIO;
        kernelrandombytes(x.data(), x.size());
      },
      "getentropy failed");
}

// The shared buffer walk, with a generator whose every output is its call
// number in each byte and which records where it wrote.
namespace {

using randombytes_buffer::kBufferBytes;

struct GeneratorLog {
  std::vector<const unsigned char *> outputs;
} generator_log;

int numbered_generator(unsigned char *r, unsigned char *newkey, const unsigned char *key) {
  uint32_t n;
  std::memcpy(&n, key, 4);
  generator_log.outputs.push_back(r);
  std::memset(r, int(n + 1), kBufferBytes);
  ++n;
  std::memcpy(newkey, &n, 4);
  return 0;
}

struct Walk {
  randombytes_buffer::State s{{}, {}, kBufferBytes};
  Walk() { generator_log = {}; }
  Bytes draw(size_t n) {
    Bytes x(n);
    randombytes_buffer::draw<numbered_generator>(s, x.data(), n);
    last = x;
    return x;
  }
  Bytes last;
  bool consumed_bytes_zero() const {
    for (uint64_t i = 0; i < s.pos; ++i)
      if (s.r[i] != 0) return false;
    return true;
  }
};

Bytes run(std::initializer_list<std::pair<size_t, unsigned char>> parts) {
  Bytes v;
  for (auto [n, b] : parts) v.insert(v.end(), n, b);
  return v;
}

}  // namespace

TEST(RandombytesBuffer, LongRequestWritesWholeOutputsDirectlyAndBuffersTheLast) {
  Walk w;
  // 1000 bytes from an empty buffer: 736 straight into the caller's memory,
  // then 264 from a refilled buffer, whose byte 264 starts the next request.
  Bytes x = w.draw(1000);
  ASSERT_EQ(generator_log.outputs.size(), 2u);
  EXPECT_NE(generator_log.outputs[0], w.s.r);
  EXPECT_EQ(generator_log.outputs[1], w.s.r);
  EXPECT_EQ(x, run({{736, 1}, {264, 2}}));
  EXPECT_EQ(w.s.pos, 264u);
  EXPECT_TRUE(w.consumed_bytes_zero());
  // Leftovers first, then a direct output, then a fresh buffer.
  x = w.draw(472 + 736 + 10);
  EXPECT_EQ(x, run({{472, 2}, {736, 3}, {10, 4}}));
  EXPECT_EQ(generator_log.outputs.size(), 4u);
  EXPECT_EQ(w.s.pos, 10u);
}

TEST(RandombytesBuffer, BoundaryLengths) {
  // Exactly 736 from an empty buffer refills it and empties it again; 0
  // touches nothing; 1473 = 2 * 736 + 1 is two direct outputs and one byte
  // of a third.
  {
    Walk w;
    EXPECT_EQ(w.draw(736), run({{736, 1}}));
    EXPECT_EQ(generator_log.outputs, std::vector<const unsigned char *>{w.s.r});
    EXPECT_EQ(w.s.pos, kBufferBytes);
    w.draw(0);
    EXPECT_EQ(generator_log.outputs.size(), 1u);
    EXPECT_EQ(w.draw(1), run({{1, 2}}));
  }
  {
    Walk w;
    EXPECT_EQ(w.draw(1473), run({{736, 1}, {736, 2}, {1, 3}}));
    EXPECT_EQ(generator_log.outputs.size(), 3u);
    EXPECT_EQ(w.s.pos, 1u);
  }
}

TEST(RandombytesBuffer, AnySplitHandsOutTheOutputsInOrderAndZeroesWhatItGave) {
  // The bytes handed out over all calls are the generator outputs one after
  // the other, whatever the lengths; below pos the buffer is zero.
  std::mt19937_64 rng(11);
  Walk w;
  Bytes all;
  for (int i = 0; i < 300; ++i) {
    const size_t n = (i % 5 == 0) ? rng() % 3000 : rng() % 100;
    Bytes x = w.draw(n);
    all.insert(all.end(), x.begin(), x.end());
    ASSERT_TRUE(w.consumed_bytes_zero()) << "after call " << i;
  }
  for (size_t j = 0; j < all.size(); ++j) ASSERT_EQ(all[j], static_cast<unsigned char>(j / kBufferBytes + 1)) << j;
}

// The known source.  Its hook counts every call and, unless several
// threads are drawing, records it: the pointer, the length and the bytes
// the buffer holds when the hook runs.
namespace {

struct HookCall {
  const unsigned char *x;
  unsigned long long xlen;
  Bytes seen;
};
std::vector<HookCall> hook_calls;
std::atomic<long> hook_count{0};
bool record_hook_calls = true;  // changed only while one thread runs

}  // namespace

extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  ++hook_count;
  if (record_hook_calls) hook_calls.push_back({x, xlen, Bytes(x, x + xlen)});
}

namespace {

// The known sequence: the ChaCha20 generator's outputs one after the other,
// from the all-zero key.
Bytes known_chain(size_t outputs) {
  Bytes key(32, 0), all, out(736);
  for (size_t i = 0; i < outputs; ++i) {
    crypto_rng_chacha20_ref_constbranchindex(out.data(), key.data(), key.data());
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

Bytes known_draw(size_t n) {
  Bytes x(n);
  randombytes(x.data(), n);
  return x;
}

Bytes slice(const Bytes &v, size_t from, size_t n) { return Bytes(v.begin() + long(from), v.begin() + long(from + n)); }

}  // namespace

TEST(RandombytesKnown, StartsWithTheFirstGeneratorOutputFromTheFixedKey) {
  // The first generator call from the zero key is ChaCha20 of that key with
  // the generator's nonce: output bytes 0..29 are stream bytes 32..61, here
  // from Crypto++ (ChaCha with an 8-byte IV is the 64-bit-nonce form).
  Bytes stream(62, 0);
  const unsigned char zero_key[32] = {}, nonce[8] = {'c', 'h', 'a', 'c', 'h', 'a', 'r', 'g'};
  CryptoPP::ChaCha::Encryption chacha;
  chacha.SetKeyWithIV(zero_key, sizeof zero_key, nonce, sizeof nonce);
  chacha.ProcessData(stream.data(), stream.data(), stream.size());
  const Bytes first30 = slice(stream, 32, 30);
  ASSERT_EQ(slice(known_chain(1), 0, 30), first30);

  // 10 bytes and then 20 are the same 30 bytes as 30 at once.
  in_fresh_process([&] {
    Bytes x = known_draw(10), y = known_draw(20);
    x.insert(x.end(), y.begin(), y.end());
    EXPECT_EQ(x, first30);
  });
  in_fresh_process([&] { EXPECT_EQ(known_draw(30), first30); });
}

TEST(RandombytesKnown, ALongRequestThenTheRestOfItsBuffer) {
  // 1000 bytes: 736 written straight, 264 from a refilled buffer; the next
  // request starts at byte 264 of that buffer.  Then every split of what
  // follows continues the same sequence.
  in_fresh_process([] {
    const Bytes chain = known_chain(12);
    EXPECT_EQ(known_draw(1000), slice(chain, 0, 1000));
    EXPECT_EQ(known_draw(5), slice(chain, 1000, 5));
    size_t at = 1005;
    for (size_t n : {size_t(0), size_t(731), size_t(736), size_t(1), size_t(3044), size_t(2000)}) {
      EXPECT_EQ(known_draw(n), slice(chain, at, n)) << "at " << at;
      at += n;
    }
  });
}

TEST(RandombytesKnown, HookSeesEveryCallAfterItsBufferIsFilled) {
  hook_calls.clear();
  Bytes a(1000), b(3);
  unsigned char none = 0x5a;
  randombytes(a.data(), a.size());
  randombytes(&none, 0);
  randombytes(b.data(), b.size());
  ASSERT_EQ(hook_calls.size(), 3u);
  EXPECT_EQ(hook_calls[0].x, a.data());
  EXPECT_EQ(hook_calls[0].xlen, 1000u);
  EXPECT_EQ(hook_calls[0].seen, a);  // already filled when the hook ran
  EXPECT_EQ(hook_calls[1].x, &none);
  EXPECT_EQ(hook_calls[1].xlen, 0u);
  EXPECT_EQ(none, 0x5a);
  EXPECT_EQ(hook_calls[2].x, b.data());
  EXPECT_EQ(hook_calls[2].seen, b);
}

TEST(RandombytesKnownThreads, ConcurrentCallsEachGetAWholeDistinctPieceOfTheSequence) {
  // Threads drawing at once: each call's bytes are one run of the sequence,
  // and the runs of all calls, put together, are the sequence from its
  // start with nothing repeated and nothing skipped.  (Every run but the
  // empty ones is at least 16 bytes long, so its place is known from its
  // first 16 bytes.)
  in_fresh_process([] {
    constexpr int kThreads = 8, kRounds = 20;
    const size_t lengths[] = {32, 3044, 0, 16, 735, 736, 737, 100, 5000, 17};
    std::vector<std::vector<Bytes>> pieces(kThreads);
    record_hook_calls = false;
    const long hooks = hook_count;
    in_threads(kThreads, [&](int t) {
      for (int round = 0; round < kRounds; ++round)
        for (size_t n : lengths) pieces[size_t(t)].push_back(known_draw(n));
    });
    record_hook_calls = true;
    EXPECT_EQ(hook_count - hooks, long(kThreads) * kRounds * long(std::size(lengths)));

    size_t total = 0;
    for (const auto &p : pieces)
      for (const Bytes &b : p) total += b.size();
    const Bytes chain = known_chain(total / 736 + 2);
    // The first 16 bytes at each offset of the sequence, sorted, with the offset.
    using Window = std::pair<uint64_t, uint64_t>;
    auto window = [](const unsigned char *p) {
      Window w;
      std::memcpy(&w.first, p, 8);
      std::memcpy(&w.second, p + 8, 8);
      return w;
    };
    std::vector<std::pair<Window, size_t>> place;
    for (size_t at = 0; at + 16 <= total; ++at) place.emplace_back(window(&chain[at]), at);
    std::sort(place.begin(), place.end());
    std::vector<std::pair<size_t, size_t>> runs;  // (offset, length)
    for (const auto &p : pieces)
      for (const Bytes &b : p) {
        if (b.empty()) continue;
        const Window w = window(b.data());
        auto found = std::lower_bound(place.begin(), place.end(), std::make_pair(w, size_t(0)));
        ASSERT_TRUE(found != place.end() && found->first == w) << "bytes not of the sequence";
        ASSERT_EQ(b, slice(chain, found->second, b.size())) << "a piece that is not one run of the sequence";
        runs.emplace_back(found->second, b.size());
      }
    std::sort(runs.begin(), runs.end());
    size_t next = 0;
    for (const auto &[offset, length] : runs) {
      ASSERT_EQ(offset, next) << "a run repeated or skipped";
      next += length;
    }
    EXPECT_EQ(next, total);
  });
}

TEST(RandombytesKnownThreads, AForkWhileAnotherThreadDrawsLeavesTheChildAbleToDraw) {
  // Without care the child could inherit the lock held by the drawing
  // thread, which the child does not have, and wait for ever; an alarm
  // turns that into a failure.
  record_hook_calls = false;
  std::atomic<bool> finish{false};
  std::thread drawer([&] {
    while (!finish.load()) known_draw(3044);
  });
  int stuck = 0;
  for (int i = 0; i < 50; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      known_draw(100);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    stuck += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  finish = true;
  drawer.join();
  record_hook_calls = true;
  EXPECT_EQ(stuck, 0);
}
