// model_keypair SEED PUBLIC SECRET: a key pair of the scalar model, from a
// generator seeded with SEED, written as raw files.  The installed-package
// tests use it for key pairs from outside the library under test.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "reference/kem.h"

namespace {

bool write_file(const char *path, const unsigned char *data, size_t n) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: model_keypair SEED PUBLIC SECRET\n");
    return 2;
  }
  std::mt19937_64 g(std::strtoull(argv[1], nullptr, 10));
  reference::PublicKey pk;
  reference::SecretKey sk;
  reference::keypair(pk, sk, [&](uint8_t *b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(g());
  });
  if (!write_file(argv[2], pk.data(), pk.size()) || !write_file(argv[3], sk.data(), sk.size())) {
    std::perror("model_keypair");
    return 1;
  }
  return 0;
}
