// sntrup761-dudect: a statistical timing test of the library's primitives.
//
//   sntrup761-dudect [-n MEASUREMENTS] [--pair CLASSES] [--batch SLOTS]
//                    [--warmup MEASUREMENTS] [--seed S] [--list] [PRIMITIVE...]
//
// For each selected class pair (a primitive matches when its name contains
// one of the PRIMITIVE arguments, a pair when its classes contain CLASSES)
// it times the primitive on inputs of the two classes, drawn in random
// order, and prints the largest |t| of Welch's test over all the crops.  A
// leak shows as a |t| that grows with the number of measurements; dudect
// takes |t| > 4.5 as evidence of one.  Timing is no assertion: the program
// reports, and its exit status says only whether it could run.  Pin it to
// one core (taskset -c N) on a quiet machine.
#include <sched.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dudect.h"

namespace dudect {
namespace {

std::vector<Pair> &registry() {
  static std::vector<Pair> pairs;
  return pairs;
}

// The time-stamp counter around one call: the fences keep earlier loads and
// stores (mfence, lfence) and the call itself (rdtscp, lfence) out of the
// other side of each reading.
inline uint64_t stamp_before() {
  _mm_mfence();
  _mm_lfence();
  const uint64_t t = __rdtsc();
  _mm_lfence();
  return t;
}

inline uint64_t stamp_after() {
  unsigned aux;
  const uint64_t t = __rdtscp(&aux);
  _mm_lfence();
  return t;
}

// Welch's t of two samples, kept as running means and sums of squared
// deviations (Welford's update).
class Welch {
 public:
  void push(double x, int cls) {
    n_[cls] += 1;
    const double delta = x - mean_[cls];
    mean_[cls] += delta / n_[cls];
    m2_[cls] += delta * (x - mean_[cls]);
  }
  double n(int cls) const { return n_[cls]; }
  double mean(int cls) const { return mean_[cls]; }
  double t() const {
    if (n_[0] < 2 || n_[1] < 2) return 0;
    const double v0 = m2_[0] / (n_[0] - 1), v1 = m2_[1] / (n_[1] - 1);
    const double se = std::sqrt(v0 / n_[0] + v1 / n_[1]);
    return se > 0 ? (mean_[0] - mean_[1]) / se : 0;
  }

 private:
  double n_[2] = {0, 0}, mean_[2] = {0, 0}, m2_[2] = {0, 0};
};

// The crops: measurements below the percentile 1 - 0.5^(10 (k+1) / K) of
// the warm-up's counts, for k = 0..K-1, which crowds the thresholds toward
// the top, where the outliers of interrupts and migrations sit.
constexpr int kCrops = 100;
// Tests: 0 uncropped, 1..kCrops the crops, kCrops + 1 the squared deviations
// (a second-order test: a difference of spread rather than of mean).
constexpr int kTests = kCrops + 2;
constexpr int kSquared = kCrops + 1;
// A test joins the maximum once each class has this many measurements.
constexpr double kEnough = 1000;

double crop_percentile(int k) { return 1 - std::pow(0.5, 10.0 * (k + 1) / kCrops); }

struct Options {
  uint64_t measurements = 100000;
  uint64_t warmup = 10000;
  size_t batch = 0;  // 0: chosen from the slot size
  uint64_t seed = 1;
  std::string classes;
  std::vector<std::string> primitives;
  bool list = false;
};

struct Result {
  double max_t = 0;
  std::string where = "-";
  double t_all = 0;
  double median[2] = {0, 0};
};

// Slots of a batch: about 256 KB of inputs, between 16 and 1024 slots.
size_t batch_size(const Pair &p, const Options &o) {
  if (o.batch) return o.batch;
  return std::clamp<size_t>((256u << 10) / std::max<size_t>(p.slot_bytes, 1), 16, 1024);
}

double median(std::vector<uint64_t> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return double(v[v.size() / 2]);
}

Result measure(const Pair &p, const Options &o) {
  Rng rng(o.seed);
  if (p.setup) p.setup(rng);
  const size_t batch = batch_size(p, o);
  const size_t stride = (p.slot_bytes + 63) & ~size_t(63);
  unsigned char *slots = static_cast<unsigned char *>(std::aligned_alloc(64, stride * batch));
  std::vector<int> classes(batch);
  std::vector<uint64_t> cycles(batch);

  // One batch: every slot filled first, then every call timed.
  auto run_batch = [&] {
    for (size_t i = 0; i < batch; ++i) {
      classes[i] = int(rng() & 1);
      p.prepare(slots + i * stride, classes[i], rng);
    }
    for (size_t i = 0; i < batch; ++i) {
      const uint64_t t0 = stamp_before();
      p.run(slots + i * stride);
      const uint64_t t1 = stamp_after();
      cycles[i] = t1 - t0;
    }
  };

  // Warm-up: sets the crop thresholds and the medians; not tested.
  std::vector<uint64_t> warm, warm_class[2];
  while (warm.size() < o.warmup) {
    run_batch();
    for (size_t i = 0; i < batch; ++i) warm.push_back(cycles[i]), warm_class[classes[i]].push_back(cycles[i]);
  }
  std::vector<uint64_t> sorted = warm;
  std::sort(sorted.begin(), sorted.end());
  std::array<double, kCrops> threshold;
  for (int k = 0; k < kCrops; ++k)
    threshold[k] = double(sorted[std::min(sorted.size() - 1, size_t(crop_percentile(k) * double(sorted.size())))]);

  std::array<Welch, kTests> tests;
  for (uint64_t done = 0; done < o.measurements; done += batch) {
    run_batch();
    for (size_t i = 0; i < batch; ++i) {
      const double x = double(cycles[i]);
      const int c = classes[i];
      tests[0].push(x, c);
      for (int k = 0; k < kCrops; ++k)
        if (x < threshold[k]) tests[1 + k].push(x, c);
      if (tests[0].n(0) > kEnough && tests[0].n(1) > kEnough) {
        const double d = x - tests[0].mean(c);
        tests[kSquared].push(d * d, c);
      }
    }
  }
  std::free(slots);

  Result r;
  r.t_all = tests[0].t();
  r.median[0] = median(warm_class[0]);
  r.median[1] = median(warm_class[1]);
  for (int i = 0; i < kTests; ++i) {
    if (tests[i].n(0) < kEnough || tests[i].n(1) < kEnough) continue;
    const double t = std::fabs(tests[i].t());
    if (t <= r.max_t) continue;
    r.max_t = t;
    char where[32];
    if (i == 0)
      std::snprintf(where, sizeof where, "all");
    else if (i == kSquared)
      std::snprintf(where, sizeof where, "squared");
    else
      std::snprintf(where, sizeof where, "below p%.4f", crop_percentile(i - 1));
    r.where = where;
  }
  return r;
}

bool selected(const Pair &p, const Options &o) {
  if (!o.classes.empty() && std::string(p.classes).find(o.classes) == std::string::npos) return false;
  if (o.primitives.empty()) return true;
  for (const auto &s : o.primitives)
    if (std::string(p.primitive).find(s) != std::string::npos) return true;
  return false;
}

std::string load_average() {
  char buf[128] = "?";
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(buf, sizeof buf, f)) std::strcpy(buf, "?");
    std::fclose(f);
  }
  std::string s(buf);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void usage(const char *program) {
  std::fprintf(stderr,
               "usage: %s [-n MEASUREMENTS] [--pair CLASSES] [--batch SLOTS] [--warmup MEASUREMENTS] [--seed S] "
               "[--list] [PRIMITIVE...]\n",
               program);
}

bool parse(int argc, char **argv, Options &o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](uint64_t &out) {
      if (i + 1 >= argc) return false;
      char *end = nullptr;
      const double v = std::strtod(argv[++i], &end);  // 1e6 as well as 1000000
      if (*end != 0 || !(v >= 0)) return false;
      out = uint64_t(v);
      return true;
    };
    uint64_t v = 0;
    if (a == "-n" || a == "--measurements") {
      if (!number(o.measurements)) return false;
    } else if (a == "--warmup") {
      if (!number(o.warmup) || o.warmup == 0) return false;
    } else if (a == "--batch") {
      if (!number(v) || v == 0) return false;
      o.batch = size_t(v);
    } else if (a == "--seed") {
      if (!number(o.seed)) return false;
    } else if (a == "--pair") {
      if (i + 1 >= argc) return false;
      o.classes = argv[++i];
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "-h" || a == "--help" || (!a.empty() && a[0] == '-')) {
      return false;
    } else {
      o.primitives.push_back(a);
    }
  }
  return true;
}

}  // namespace

Registrar::Registrar(const Pair &pair) { registry().push_back(pair); }

}  // namespace dudect

int main(int argc, char **argv) {
  using namespace dudect;
  Options o;
  if (!parse(argc, argv, o)) {
    usage(argv[0]);
    return 2;
  }
  std::vector<Pair> pairs;
  for (const Pair &p : registry())
    if (selected(p, o)) pairs.push_back(p);
  std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
    const int c = std::strcmp(a.primitive, b.primitive);
    return c != 0 ? c < 0 : std::strcmp(a.classes, b.classes) < 0;
  });
  if (pairs.empty()) {
    std::fprintf(stderr, "%s: no class pair matches\n", argv[0]);
    return 2;
  }
  if (o.list) {
    for (const Pair &p : pairs) std::printf("%-16s %s\n", p.primitive, p.classes);
    return 0;
  }

  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const bool pinned = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
  std::printf("# %" PRIu64 " measurements per pair after %" PRIu64 " of warm-up; cpu %d%s; load %s\n",
              o.measurements, o.warmup, sched_getcpu(), pinned ? " (pinned)" : " (not pinned: use taskset -c N)",
              load_average().c_str());
  std::printf("%-16s %-26s %9s %-18s %9s %12s %12s\n", "primitive", "classes", "max |t|", "where", "|t| all",
              "median 0", "median 1");
  for (const Pair &p : pairs) {
    const Result r = measure(p, o);
    std::printf("%-16s %-26s %9.2f %-18s %9.2f %12.0f %12.0f\n", p.primitive, p.classes, r.max_t, r.where.c_str(),
                std::fabs(r.t_all), r.median[0], r.median[1]);
    std::fflush(stdout);
  }
  std::printf("# load %s\n", load_average().c_str());
  return 0;
}
