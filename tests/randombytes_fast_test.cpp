// The fast random-byte source: its output against the AES-256 generator
// chain computed with OpenSSL, the counters, the kernel key on the first
// call, and fresh bytes in a child after fork.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fresh_process.h"
#include "randombytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Entropy seam: by default the kernel's; a test may make it a fixed pattern
// so that the generator chain can be recomputed.
bool fixed_entropy = false;
int entropy_calls = 0;
size_t entropy_bytes = 0;

// madvise seam: the kernel's unless a test makes it refuse.
bool refuse_madvise = false;

}  // namespace

extern "C" int kernelrandombytes_getentropy(void *buf, size_t len) {
  ++entropy_calls;
  entropy_bytes += len;
  if (!fixed_entropy) return getentropy(buf, len);
  for (size_t i = 0; i < len; ++i) static_cast<unsigned char *>(buf)[i] = static_cast<unsigned char>(7 * i + 1);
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

// The key the fixed entropy gives.
Bytes fixed_key() {
  Bytes k(32);
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<unsigned char>(7 * i + 1);
  return k;
}

// The bytes the source hands out, in order over all calls, are the
// generator outputs one after the other: each output is handed out whole
// (straight or through the buffer) before the next one.  An output is bytes
// 32..767 of AES-256-CTR under the current key with the zero nonce, and
// bytes 0..31 are the next key.
Bytes generator_chain(Bytes key, size_t outputs) {
  Bytes all;
  const unsigned char nonce[16] = {};
  for (size_t i = 0; i < outputs; ++i) {
    unsigned char zeros[768] = {}, run[768];
    int len = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), nonce);
    EVP_EncryptUpdate(ctx, run, &len, zeros, sizeof zeros);
    EVP_CIPHER_CTX_free(ctx);
    key.assign(run, run + 32);
    all.insert(all.end(), run + 32, run + 768);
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
    EXPECT_EQ(entropy_calls, 1);  // the 32-byte key, in one call
    EXPECT_EQ(entropy_bytes, 32u);
    EXPECT_EQ(Bytes(x, x + 4), (Bytes{1, 2, 3, 4}));
    randombytes(x, 3);
    EXPECT_EQ(entropy_calls, 1);  // keyed once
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
    ssize_t ok = write(fd[1], &entropy_calls, sizeof entropy_calls);
    ok += write(fd[1], x.data(), n);
    _exit(ok == ssize_t(sizeof entropy_calls + n) ? 0 : 1);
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
