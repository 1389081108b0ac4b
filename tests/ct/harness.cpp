// Runs every registered case, or a leaky probe (--leaky-probe
// branch|index|declassified), whose secret-dependent branch or table index
// valgrind must report.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_declassify.h"
#include "ct/ct.h"

namespace ct {
namespace {

struct Case {
  const char *name;
  CaseFunction run;
};

std::vector<Case> &cases() {
  static std::vector<Case> all;
  return all;
}

std::mt19937_64 &generator() {
  static std::mt19937_64 g(0x5eed);
  return g;
}

volatile int probe_sink;
[[gnu::noinline]] void probe_side_effect() { probe_sink = probe_sink + 1; }

// Both probes must be reported: the check can fail.
[[gnu::noinline]] int leaky_branch(const unsigned char *s) {
  if (s[0] & 1) probe_side_effect();  // a real branch on a secret bit
  return probe_sink;
}

[[gnu::noinline]] int leaky_index(const unsigned char *s) {
  static const unsigned char table[256] = {1, 2, 3};
  return table[s[0]];  // address from a secret byte
}

// crypto_declassify makes public only the bytes it is given: the branch on
// the declassified byte passes, the one on the byte beside it must not.
[[gnu::noinline]] int leaky_after_declassify(const unsigned char *s) {
  unsigned char flag = s[0];
  crypto_declassify(&flag, 1);
  if (flag & 1) probe_side_effect();
  if (s[1] & 1) probe_side_effect();  // still secret
  return probe_sink;
}

}  // namespace

Registrar::Registrar(const char *name, CaseFunction run) { cases().push_back({name, run}); }

void fill_random(void *p, std::size_t n) {
  auto *b = static_cast<unsigned char *>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(generator()());
}

std::vector<unsigned char> secret_bytes(std::size_t n) {
  std::vector<unsigned char> v(n);
  fill_random(v.data(), n);
  secret(v.data(), n);
  return v;
}

}  // namespace ct

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--leaky-probe") == 0) {
    auto s = ct::secret_bytes(2);
    int r = std::strcmp(argv[2], "branch") == 0         ? ct::leaky_branch(s.data())
            : std::strcmp(argv[2], "declassified") == 0 ? ct::leaky_after_declassify(s.data())
                                                          : ct::leaky_index(s.data());
    ct::declassify(&r, sizeof r);
    std::printf("leaky probe (%s) ran; valgrind must report it\n", argv[2]);
    return 0;
  }
  int ran = 0;
  for (const auto &c : ct::cases()) {
    if (argc > 1 && std::string(argv[1]) != c.name) continue;
    c.run();
    ++ran;
  }
  std::printf("%d constant-time cases ran\n", ran);
  return ran > 0 ? 0 : 1;
}
