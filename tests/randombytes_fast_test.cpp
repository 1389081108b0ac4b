// The fast random-byte source: its output against the AES-256 generator
// chain computed with OpenSSL, the counters, the kernel key on the first
// call, fresh bytes in a child after fork, and a generator of its own for
// every thread.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fresh_process.h"
#include "openssl_ctr.h"
#include "randombytes.h"
#include "threads.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Entropy seam: by default the kernel's; a test may make it a fixed pattern
// so that the generator chain can be recomputed, or number the calls, each
// call n filling its buffer with pattern n and telling its thread n.
bool fixed_entropy = false;
bool numbered_entropy = false;
std::atomic<int> entropy_calls{0};
std::atomic<size_t> entropy_bytes{0};
thread_local int thread_entropy_call = -1;

unsigned char key_pattern(int call, size_t i) { return static_cast<unsigned char>(7 * i + 1 + 29 * size_t(call)); }

// madvise seam: the kernel's unless a test makes it refuse.
bool refuse_madvise = false;

}  // namespace

extern "C" int kernelrandombytes_getentropy(void *buf, size_t len) {
  const int call = entropy_calls++;
  entropy_bytes += len;
  if (!fixed_entropy && !numbered_entropy) return getentropy(buf, len);
  const int pattern = numbered_entropy ? call : 0;
  thread_entropy_call = pattern;
  for (size_t i = 0; i < len; ++i) static_cast<unsigned char *>(buf)[i] = key_pattern(pattern, i);
  return 0;
}

// Stands in for the C library's madvise in this program, so that a test can
// take the path of a kernel that cannot mark a page wipe-on-fork.
extern "C" int madvise(void *addr, size_t len, int advice) {
  if (refuse_madvise) {
    errno = EINVAL;
    return -1;
  }
  return int(syscall(SYS_madvise, addr, len, advice));
}

namespace {

// The key that entropy call n gives when the calls are numbered; the fixed
// entropy gives pattern 0.
Bytes numbered_key(int n) {
  Bytes k(32);
  for (size_t i = 0; i < k.size(); ++i) k[i] = key_pattern(n, i);
  return k;
}
Bytes fixed_key() { return numbered_key(0); }

// The bytes the source hands out, in order over all calls, are the
// generator outputs one after the other: each output is handed out whole
// (straight or through the buffer) before the next one.  An output is bytes
// 32..767 of AES-256-CTR under the current key with the zero nonce, and
// bytes 0..31 are the next key.
Bytes generator_chain(Bytes key, size_t outputs) {
  Bytes all;
  const unsigned char nonce[16] = {};
  for (size_t i = 0; i < outputs; ++i) {
    const std::vector<unsigned char> run = test_bytes::openssl_aes256ctr(key.data(), nonce, 768);
    key.assign(run.begin(), run.begin() + 32);
    all.insert(all.end(), run.begin() + 32, run.end());
  }
  return all;
}

Bytes draw(size_t n) {
  Bytes x(n);
  randombytes(x.data(), n);
  return x;
}

}  // namespace

TEST(RandombytesFast, FirstCallTakesTheKernelKeyEvenForLengthZero) {
  in_fresh_process([] {
    EXPECT_EQ(randombytes_calls, 0u);
    unsigned char x[4] = {1, 2, 3, 4};
    randombytes(x, 0);
    EXPECT_EQ(randombytes_calls, 1u);
    EXPECT_EQ(randombytes_bytes, 0u);
    EXPECT_EQ(entropy_calls.load(), 1);  // the 32-byte key, in one call
    EXPECT_EQ(entropy_bytes.load(), 32u);
    EXPECT_EQ(Bytes(x, x + 4), (Bytes{1, 2, 3, 4}));
    randombytes(x, 3);
    EXPECT_EQ(entropy_calls.load(), 1);  // keyed once
    EXPECT_EQ(randombytes_calls, 2u);
    EXPECT_EQ(randombytes_bytes, 3u);
  });
}

TEST(RandombytesFast, OutputIsTheGeneratorChainWhateverTheRequestLengths) {
  // Short requests from the buffer, exact and long requests at every
  // position of it, the KEM's 3044 bytes, and calls of length 0.
  in_fresh_process([] {
    fixed_entropy = true;
    const size_t lengths[] = {10, 20, 0, 1000, 736, 706, 736, 1, 3044, 0, 5000, 735, 2, 32};
    size_t total = 0;
    for (size_t n : lengths) total += n;
    const Bytes expect = generator_chain(fixed_key(), total / 736 + 2);
    size_t at = 0;
    for (size_t n : lengths) {
      ASSERT_EQ(draw(n), Bytes(expect.begin() + long(at), expect.begin() + long(at + n))) << "at " << at << ", length " << n;
      at += n;
    }
    EXPECT_EQ(randombytes_calls, std::size(lengths));
    EXPECT_EQ(randombytes_bytes, total);
  });
}

namespace {

// Forks after the parent has used the source (so its buffer holds bytes
// not yet handed out); the child draws n bytes and sends them, with the
// number of its entropy calls, through a pipe.  Returns the child's bytes
// and the parent's own next n bytes.
struct ForkDraw {
  Bytes parent, child;
  int child_entropy_calls = -1;
};

ForkDraw draw_across_fork(size_t n) {
  ForkDraw r;
  draw(100);
  int fd[2];
  if (pipe(fd) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    entropy_calls = 0;
    Bytes x = draw(n);
    const int calls = entropy_calls;
    ssize_t ok = write(fd[1], &calls, sizeof calls);
    ok += write(fd[1], x.data(), n);
    _exit(ok == ssize_t(sizeof calls + n) ? 0 : 1);
  }
  close(fd[1]);
  r.parent = draw(n);
  r.child.resize(n);
  size_t got = 0;
  got += size_t(read(fd[0], &r.child_entropy_calls, sizeof r.child_entropy_calls));
  while (got < sizeof r.child_entropy_calls + n) {
    ssize_t k = read(fd[0], r.child.data() + (got - sizeof r.child_entropy_calls), sizeof r.child_entropy_calls + n - got);
    if (k <= 0) break;
    got += size_t(k);
  }
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return r;
}

}  // namespace

TEST(RandombytesFast, ParentAndChildGetDifferentBytesAfterFork) {
  for (size_t n : {size_t(16), size_t(3044)}) {  // from the buffer; past it
    ForkDraw r = draw_across_fork(n);
    EXPECT_EQ(r.child_entropy_calls, 1) << "the child must take its own key";
    EXPECT_NE(r.parent, r.child);
  }
}

TEST(RandombytesFast, ParentKeepsItsSequenceAcrossFork) {
  // A fork changes nothing for the parent; the child starts from its own
  // kernel key, here the fixed one, so it repeats the chain's first bytes
  // and not the parent's next ones.
  in_fresh_process([] {
    fixed_entropy = true;
    const Bytes expect = generator_chain(fixed_key(), 2);
    ForkDraw r = draw_across_fork(40);
    EXPECT_EQ(r.parent, Bytes(expect.begin() + 100, expect.begin() + 140));
    EXPECT_EQ(r.child, Bytes(expect.begin(), expect.begin() + 40));
  });
}

TEST(RandombytesFast, WithoutWipeOnForkTheProcessIdIsChecked) {
  // A kernel that refuses the mark: the child still notices it is another
  // process and takes its own key.
  in_fresh_process([] {
    refuse_madvise = true;
    ForkDraw r = draw_across_fork(64);
    EXPECT_EQ(r.child_entropy_calls, 1);
    EXPECT_NE(r.parent, r.child);
  });
}

// Several threads drawing at once.
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;
// What each thread asks for, kRounds times over: short requests from the
// buffer, the buffer's edges, long requests and the KEM's 3044 bytes.
const size_t kThreadLengths[] = {32, 3044, 1, 0, 735, 736, 737, 100, 5000, 16, 3};

size_t thread_total() {
  size_t total = 0;
  for (size_t n : kThreadLengths) total += n;
  return kRounds * total;
}

// Each thread's bytes, over all its calls in order, and the numbered
// entropy call that keyed it (-1 with the kernel's entropy).
// The lengths of each thread's calls, in order, are the same for all threads.
struct ThreadDraws {
  std::vector<Bytes> out = std::vector<Bytes>(kThreads);
  std::vector<int> key = std::vector<int>(kThreads, -1);
  std::vector<size_t> lengths;
};

ThreadDraws draw_in_threads() {
  ThreadDraws d;
  for (int round = 0; round < kRounds; ++round) d.lengths.insert(d.lengths.end(), std::begin(kThreadLengths), std::end(kThreadLengths));
  in_threads(kThreads, [&](int t) {
    for (size_t n : d.lengths) {
      Bytes x = draw(n);
      d.out[size_t(t)].insert(d.out[size_t(t)].end(), x.begin(), x.end());
    }
    d.key[size_t(t)] = thread_entropy_call;
  });
  return d;
}

}  // namespace

TEST(RandombytesFastThreads, EachThreadDrawsTheChainOfItsOwnKernelKey) {
  // With the entropy calls numbered, each thread's bytes are exactly the
  // generator chain of the key its own first call took, as if it were alone.
  in_fresh_process([] {
    numbered_entropy = true;
    const ThreadDraws d = draw_in_threads();
    const std::vector<int> &key = d.key;
    const std::vector<Bytes> &out = d.out;
    EXPECT_EQ(entropy_calls.load(), kThreads);
    EXPECT_EQ(std::set<int>(key.begin(), key.end()).size(), size_t(kThreads));
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_GE(key[size_t(t)], 0);
      const Bytes expect = generator_chain(numbered_key(key[size_t(t)]), thread_total() / 736 + 2);
      ASSERT_EQ(out[size_t(t)].size(), thread_total());
      EXPECT_TRUE(std::equal(out[size_t(t)].begin(), out[size_t(t)].end(), expect.begin())) << "thread " << t;
    }
    EXPECT_EQ(randombytes_calls, uint64_t(kThreads) * kRounds * std::size(kThreadLengths));
    EXPECT_EQ(randombytes_bytes, uint64_t(kThreads) * thread_total());
  });
}

TEST(RandombytesFastThreads, KernelKeyedThreadsShareNoBytesAndTheCountersAddUp) {
  // Keys from the kernel: no 16 bytes that one call hands out, at any
  // offset, reappear in another call or elsewhere in the same call, in any
  // thread, and none are zero (bytes already handed out).
  const uint64_t calls = randombytes_calls, bytes = randombytes_bytes;
  const ThreadDraws d = draw_in_threads();
  EXPECT_EQ(randombytes_calls - calls, uint64_t(kThreads) * kRounds * std::size(kThreadLengths));
  EXPECT_EQ(randombytes_bytes - bytes, uint64_t(kThreads) * thread_total());
  std::vector<std::pair<uint64_t, uint64_t>> windows;
  for (const Bytes &o : d.out)
    for (size_t end = 0, call = 0; call < d.lengths.size(); ++call) {
      const size_t start = end;
      end += d.lengths[call];
      for (size_t at = start; at + 16 <= end; ++at) {
        std::pair<uint64_t, uint64_t> w;
        std::memcpy(&w.first, &o[at], 8);
        std::memcpy(&w.second, &o[at + 8], 8);
        ASSERT_TRUE(w.first != 0 || w.second != 0) << "zero bytes handed out";
        windows.push_back(w);
      }
    }
  std::sort(windows.begin(), windows.end());
  EXPECT_EQ(std::adjacent_find(windows.begin(), windows.end()), windows.end()) << "bytes handed out twice";
}

namespace {

// Bytes of the process's mappings marked wipe-on-fork: the generator
// states, one page each.
size_t wipe_on_fork_bytes() {
  std::ifstream smaps("/proc/self/smaps");
  size_t total = 0, size_kb = 0;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Size:", 0) == 0) size_kb = std::stoul(line.substr(5));
    if (line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" wf ") != std::string::npos) total += 1024 * size_kb;
  }
  return total;
}

}  // namespace

TEST(RandombytesFastThreads, EachThreadHasAPageOfItsOwnUntilItEnds) {
  in_fresh_process([] {
    Bytes x = draw(1);
    const size_t base = wipe_on_fork_bytes();
    if (base == 0) GTEST_SKIP() << "the kernel does not mark pages wipe-on-fork";
    EXPECT_EQ(base, 4096u);  // the main thread's
    // Threads that have drawn hold a page each while they live...
    std::atomic<int> drawn{0};
    std::atomic<bool> finish{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        Bytes y = draw(3044);
        ++drawn;
        while (!finish.load()) std::this_thread::yield();
      });
    while (drawn.load() < kThreads) std::this_thread::yield();
    EXPECT_EQ(wipe_on_fork_bytes(), base + kThreads * 4096u);
    finish = true;
    for (auto &thread : threads) thread.join();
    // ...and give it back when they end, however many come and go.
    EXPECT_EQ(wipe_on_fork_bytes(), base);
    for (int t = 0; t < 100; ++t) std::thread([] { Bytes y = draw(32); }).join();
    EXPECT_EQ(wipe_on_fork_bytes(), base);
  });
}
