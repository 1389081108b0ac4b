// sntrup761-speed: cycles per call of every primitive built, with the peers
// measured in the same run and the ratios ours/peer.
//
//   sntrup761-speed [--csv] [--quick] [group-or-name-substring...]
//   sntrup761-speed --version
#include "speed.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "cpucycles.h"

namespace speed {
namespace {

// Static objects add groups to a list before main starts; main reads the arguments, runs every
// group in list order and prints the collected rows once the last group has returned. Filters act
// on rows, so a group's own setup code runs even when none of its rows is wanted. A timing sizes a
// batch first, then takes the median of many samples of it. Each measured function is also kept by
// name, so that a later peer can run it again in alternation with itself.
struct Group {
  const char *name;
  GroupFunction run;
};

// A local static is built on first use, so a Registrar in another source file can add to it before
// this file's own globals are initialized.
std::vector<Group> &groups() {
  static std::vector<Group> all;
  return all;
}

std::vector<Row> &rows() {
  static std::vector<Row> all;
  return all;
}

std::vector<std::string> filters;
int samples = 101;

bool selected(const std::string &group, const std::string &name) {
  if (filters.empty()) return true;
  for (const auto &f : filters)
    if (group.find(f) != std::string::npos || name.find(f) != std::string::npos) return true;
  return false;
}

double median(std::vector<double> d) {
  // With an odd count this is the true middle: index 50 of 101 samples, 7 of 15. The vector must
  // not be empty.
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  return d[d.size() / 2];
}

// Ticks of `batch` calls of fn, the cost of reading the counter included.
long long ticks(const std::function<void()> &fn, long long batch) {
  long long t0 = cpucycles_amd64cpuinfo();
  for (long long i = 0; i < batch; ++i) fn();
  return cpucycles_amd64cpuinfo() - t0;
}

// The cost of reading the counter, subtracted from every sample.
double counter_overhead() {
  std::vector<double> d(samples);
  // A batch of 0 leaves just the two counter reads.
  for (auto &x : d) x = double(ticks([] {}, 0));
  return median(d);
}

// Calls per sample: doubled until a sample takes at least 4000 cycles.
long long batch_for(const std::function<void()> &fn) {
  fn();  // warm caches and branch predictors
  // A call of 300 cycles ends at 16: 8 calls take about 2400 cycles, 16 about 4800. The cap of
  // 1048576 ends the search for a function that costs almost nothing.
  long long batch = 1;
  while (ticks(fn, batch) < 4000 && batch < (1 << 20)) batch *= 2;
  return batch;
}

// Cycles of one call in one sample of `batch` calls.
double sample(const std::function<void()> &fn, long long batch) {
  // Computed once, at the first sample; main has parsed --quick by then, so the sample count is
  // final.
  static const double overhead = counter_overhead();
  return (double(ticks(fn, batch)) - overhead) / double(batch);
}

double median_cycles(const std::function<void()> &fn) {
  long long batch = batch_for(fn);
  std::vector<double> d(samples);
  for (auto &x : d) x = sample(fn, batch);
  return median(d);
}

// The medians of ours and of the peer over samples taken in alternation.
std::pair<double, double> paired_median_cycles(const std::function<void()> &ours, const std::function<void()> &peer) {
  long long ours_batch = batch_for(ours), peer_batch = batch_for(peer);
  std::vector<double> a(samples), b(samples);
  for (int i = 0; i < samples; ++i) {
    a[i] = sample(ours, ours_batch);
    b[i] = sample(peer, peer_batch);
  }
  return {median(a), median(b)};
}

std::map<std::string, std::function<void()>> &our_functions() {
  static std::map<std::string, std::function<void()>> all;
  return all;
}

}  // namespace

Registrar::Registrar(const char *name, GroupFunction run) { groups().push_back({name, run}); }

void Session::measure(const std::string &name, const std::function<void()> &fn, double bytes) {
  // Stored before the filter is checked, so a peer selected on its own still finds it. The key is
  // the name without the group: a repeated name replaces the earlier function. Anything fn
  // captures by reference must outlive the last peer call that names it.
  our_functions()[name] = fn;
  if (!selected(group_, name)) return;
  rows().push_back({group_, name, median_cycles(fn), bytes, "", 0});
}

bool Session::wants(const std::string &name) const { return selected(group_, name); }

void Session::record(const std::string &name, double cycles) {
  if (wants(name)) rows().push_back({group_, name, cycles, 0, "", 0});
}

void Session::peer(const std::string &name, const std::string &ours, const std::function<void()> &fn, double bytes) {
  if (!selected(group_, name) && !selected(group_, ours)) return;
  auto it = our_functions().find(ours);
  // Reached when ours was not measured earlier, or came through record, which stores no function;
  // the ratio 0 then means none.
  if (it == our_functions().end()) {
    rows().push_back({group_, name, median_cycles(fn), bytes, ours, 0});
    return;
  }
  auto [ours_cycles, peer_cycles] = paired_median_cycles(it->second, fn);
  // Ours at 500 cycles against a peer at 1000 gives 0.5, so below 1 ours is faster. The new figure
  // for ours serves the ratio only; its own row keeps the earlier median.
  rows().push_back({group_, name, peer_cycles, bytes, ours, peer_cycles > 0 ? ours_cycles / peer_cycles : 0});
}

}  // namespace speed

int main(int argc, char **argv) {
  bool csv = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--csv") == 0) {
      csv = true;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sntrup761-speed (sntrup761avx) %s\n", SNTRUP761AVX_VERSION);
      return 0;
    } else if (std::strcmp(argv[i], "--quick") == 0) {
      speed::samples = 15;
    } else {
      speed::filters.push_back(argv[i]);
    }
  }
  for (const auto &g : speed::groups()) {
    speed::Session s(g.name);
    g.run(s);
  }

  if (csv) {
    std::printf("group,name,cycles,cycles_per_byte,versus,ratio\n");
  } else {
    std::printf("cycles per call: median of %d samples (cpucycles_amd64cpuinfo)\n", speed::samples);
    std::printf("%-12s %-58s %12s %10s  %s\n", "group", "name", "cycles", "cyc/byte", "ours/peer");
  }
  for (const auto &r : speed::rows()) {
    double cpb = r.bytes > 0 ? r.cycles / r.bytes : 0;
    double ratio = r.ratio;
    if (csv) {
      // A missing bytes figure or ratio is printed as 0 here, while the table leaves it blank.
      std::printf("%s,%s,%.1f,%.3f,%s,%.3f\n", r.group.c_str(), r.name.c_str(), r.cycles, cpb, r.versus.c_str(), ratio);
      continue;
    }
    char cpbs[32] = "", ratios[96] = "";
    if (r.bytes > 0) std::snprintf(cpbs, sizeof cpbs, "%.2f", cpb);
    if (ratio > 0) std::snprintf(ratios, sizeof ratios, "%.3f (vs %s)", ratio, r.versus.c_str());
    std::printf("%-12s %-58s %12.1f %10s  %s\n", r.group.c_str(), r.name.c_str(), r.cycles, cpbs, ratios);
  }
  return 0;
}
