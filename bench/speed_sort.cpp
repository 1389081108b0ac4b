// The sorting networks beside std::sort on the same data.  Every call sorts
// fresh random words: a row copies the next of a pool of prepared random
// arrays into the work array and sorts it, and the copy alone is measured
// too so that it can be subtracted.  The pool is large enough that no branch
// predictor learns std::sort's branches from one call to the next.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto_sort.h"
#include "speed.h"

namespace {

constexpr int kPool = 64;

struct Pool {
  long long n;
  std::vector<int32_t> inputs;  // kPool arrays of n words
  std::vector<int32_t> work;
  int next = 0;

  explicit Pool(long long len) : n(len), inputs(size_t(len) * kPool), work(size_t(len)) {
    std::mt19937 g{uint32_t(len)};
    for (auto &x : inputs) x = int32_t(g());
  }
  // Copies the next prepared array into the work array and returns it.
  int32_t *fresh() {
    std::memcpy(work.data(), inputs.data() + size_t(n) * size_t(next), size_t(n) * 4);
    next = (next + 1) % kPool;
    return work.data();
  }
};

void measure_sorts(speed::Session &s, long long n) {
  static std::vector<std::unique_ptr<Pool>> pools;  // live for the run of the tool
  Pool *p = pools.emplace_back(std::make_unique<Pool>(n)).get();
  std::string size = std::to_string(n);
  s.measure("copy of " + size + " words (included in the rows below)", [p] { speed::keep(p->fresh()[0]); });
  std::string ours_int32 = "crypto_sort_int32_avx2_constbranchindex " + size;
  s.measure(ours_int32, [p] {
    int32_t *x = p->fresh();
    crypto_sort_int32_avx2_constbranchindex(x, p->n);
    speed::keep(x[0]);
  });
  s.peer("std::sort int32 " + size, ours_int32, [p] {
    int32_t *x = p->fresh();
    std::sort(x, x + p->n);
    speed::keep(x[0]);
  });
  std::string ours_uint32 = "crypto_sort_uint32_useint32_constbranchindex " + size;
  s.measure(ours_uint32, [p] {
    int32_t *x = p->fresh();
    crypto_sort_uint32_useint32_constbranchindex(x, p->n);
    speed::keep(x[0]);
  });
  s.peer("std::sort uint32 " + size, ours_uint32, [p] {
    auto *x = reinterpret_cast<uint32_t *>(p->fresh());
    std::sort(x, x + p->n);
    speed::keep(x[0]);
  });
}

}  // namespace

SPEED_GROUP(sort) {
  measure_sorts(s, 768);
  measure_sorts(s, 4096);
}
