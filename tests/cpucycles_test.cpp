// The cycle counter, and the frequency lookup over directory trees of fake
// sources: files under a root, fake commands on PATH and under root/usr/sbin,
// and the environment variable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../cpucycles/persecond_under.h"
#include "cpucycles.h"

namespace {

TEST(Cpucycles, NonDecreasingAndAdvancing) {
  long long previous = cpucycles_amd64cpuinfo();
  for (int i = 0; i < 1000000; ++i) {
    long long now = cpucycles_amd64cpuinfo();
    ASSERT_GE(now, previous) << "read " << i;
    previous = now;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(cpucycles_amd64cpuinfo(), previous);
  // After more than a few seconds of uptime the count is past 2^32: the high
  // half of the counter is in the result.
  EXPECT_GT(previous, 1LL << 32);
}

TEST(CpucyclesPersecond, MachineAnswersPlausibly) {
#ifdef __linux__
  // Here /proc/cpuinfo at least gives the processor's MHz.
  EXPECT_GT(cpucycles_amd64cpuinfo_persecond(), 0);
#else
  GTEST_SKIP() << "no known source on this system";
#endif
}

const char *const kConfig = "etc/cpucyclespersecond";
const char *const kSetspeed = "sys/devices/system/cpu/cpu0/cpufreq/scaling_setspeed";
const char *const kMaxFreq = "sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq";
const char *const kClockTick = "sys/devices/system/cpu/cpu0/clock_tick";
const char *const kCpuinfo = "proc/cpuinfo";
const char *const kSysctl = "bin/sysctl";  // bin/ is all of PATH
const char *const kLsattr = "usr/sbin/lsattr";
const char *const kPsrinfo = "usr/sbin/psrinfo";

// A shell script that prints output only when called with exactly args, so a
// command text with other arguments reads nothing.
std::string command(const std::string &args, const std::string &output) {
  return "#!/bin/sh\nif [ \"$*\" = \"" + args + "\" ]; then printf '%s' '" + output + "'; fi\n";
}
std::string sysctl(const std::string &output) { return command("hw.cpufrequency", output); }
std::string lsattr(const std::string &output) { return command("-E -l proc0 -a frequency", output); }
std::string psrinfo(const std::string &output) { return command("-v", output); }

struct Source {
  const char *path;
  std::string text;
};

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A fresh tree of sources per test, PATH pointing at its bin/ alone, and the
// environment variable unset; all restored afterwards.
class PersecondSources : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cpucycles-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    saved_path_ = getenv_copy("PATH");
    saved_rate_ = getenv_copy("cpucyclespersecond");
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    unsetenv("cpucyclespersecond");
    alarm(60);  // a line search that stops making progress ends the run instead of hanging
  }
  void TearDown() override {
    alarm(0);
    restore("PATH", saved_path_);
    restore("cpucyclespersecond", saved_rate_);
    std::filesystem::remove_all(root_);
  }

  // Replaces the tree by exactly these sources.
  void lay_out(const std::vector<Source> &sources) {
    for (const char *sub : {"etc", "sys", "proc", "bin", "usr"}) std::filesystem::remove_all(root_ + "/" + sub);
    for (const auto &s : sources) {
      std::filesystem::path p = root_ + "/" + s.path;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << s.text;
      std::string dir = p.parent_path().filename();
      if (dir == "bin" || dir == "sbin") chmod(p.c_str(), 0755);
    }
  }

  long long lookup() { return cpucycles_amd64cpuinfo_persecond_under(root_.c_str()); }

  std::string root_;

 private:
  std::optional<std::string> saved_path_, saved_rate_;

  static std::optional<std::string> getenv_copy(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char *name, const std::optional<std::string> &v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
};

struct Case {
  const char *what;
  std::vector<Source> sources;
  const char *environment;  // nullptr: unset
  long long expect;
};

// Every source present with a value of its own: what the earlier steps must beat.
const std::vector<Source> kAllOthers = {
    {kSetspeed, "2400000\n"},
    {kMaxFreq, "3500000\n"},
    {kClockTick, "1000000000\n"},
    {kCpuinfo, "processor\t: 0\ncpu MHz\t\t: 2445.406\n"},
    {kSysctl, sysctl("hw.cpufrequency: 2000000000\n")},
    {kLsattr, lsattr("frequency 1500000000 Processor Speed False\n")},
    {kPsrinfo, psrinfo("  The sparcv9 processor operates at 1200 MHz,\n")},
};

std::vector<Source> with_all_others(std::vector<Source> first) {
  first.insert(first.end(), kAllOthers.begin(), kAllOthers.end());
  return first;
}

const std::string kCpuinfoHead = "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 33\n";
const std::string kPsrinfoText =
    "Status of virtual processor 0 as of: 12/20/2026 02:00:00\n"
    "  on-line since 12/01/2026 10:00:00.\n"
    "  The sparcv9 processor operates at 1200 MHz,\n"
    "        and has a sparcv9 floating point processor.\n";

TEST_F(PersecondSources, EachSourceInTurn) {
  const std::vector<Case> cases = {
      // The configured rate, whatever the others say; any number that converts.
      {"config truncated", with_all_others({{kConfig, "2999999999.9\n"}}), "5", 2999999999},
      {"config 0 is a value", with_all_others({{kConfig, "0\n"}}), "5", 0},
      {"config negative, toward zero", with_all_others({{kConfig, "-7.9"}}), nullptr, -7},
      {"config NaN", with_all_others({{kConfig, "nan"}}), nullptr, LLONG_MIN},
      {"config not a number", {{kConfig, "fast\n"}, {kSetspeed, "2400000\n"}}, nullptr, 2400000000},
      // The kHz files and the clock tick.
      {"setspeed kHz", {{kSetspeed, "2400000\n"}, {kMaxFreq, "3500000\n"}}, nullptr, 2400000000},
      {"setspeed unsupported", {{kSetspeed, "<unsupported>\n"}, {kMaxFreq, "3500000\n"}}, nullptr, 3500000000},
      {"max_freq 0 is a value", {{kMaxFreq, "0\n"}, {kClockTick, "7"}}, nullptr, 0},
      {"clock_tick truncated", {{kClockTick, "7.9\n"}, {kCpuinfo, "cpu MHz : 5\n"}}, nullptr, 7},
      // The processor description.
      {"cpuinfo fifth line", {{kCpuinfo, kCpuinfoHead + "cpu MHz\t\t: 2.5\n"}}, nullptr, 2500000},
      {"cpuinfo empty first line and blank lines",
       {{kCpuinfo, "\n" + kCpuinfoHead + "\n\n\t\ncpu MHz\t\t: 3000.5\n\n"}}, nullptr, 3000500000},
      {"cpuinfo partial match stopping at a line break", {{kCpuinfo, "c\ncpu MHz : 5\n"}}, nullptr, 5000000},
      {"cpuinfo number cut short", {{kCpuinfo, "cpu MHz : -x\ncpu MHz : 6\n"}}, nullptr, 6000000},
      {"cpuinfo first match decides, 0 passes on to clock, file read afresh",
       {{kCpuinfo, "clock\t\t: 1600.000000MHz\ncpu MHz\t\t: 0\ncpu MHz\t\t: 2000\n"}}, nullptr, 1600000000},
      {"cpuinfo NaN is not 0", {{kCpuinfo, "cpu MHz : nan\nclock : 5\n"}}, nullptr, LLONG_MIN},
      {"cpuinfo without a match", {{kCpuinfo, "\n\n" + kCpuinfoHead + "\n\nbogomips\t: 4890.81\n"}}, nullptr, 0},
      {"cpuinfo only line breaks", {{kCpuinfo, "\n\n\n"}}, nullptr, 0},
      {"cpuinfo empty", {{kCpuinfo, ""}}, nullptr, 0},
      // The commands.
      {"sysctl", {{kCpuinfo, kCpuinfoHead}, {kSysctl, sysctl("hw.cpufrequency: 2400000000\n")}}, nullptr, 2400000000},
      {"sysctl 0 passes on",
       {{kSysctl, sysctl("hw.cpufrequency: 0\n")}, {kLsattr, lsattr("frequency 1500000000 Processor Speed False\n")}},
       nullptr, 1500000000},
      {"sysctl negative passes on", {{kSysctl, sysctl("hw.cpufrequency: -3\n")}, {kLsattr, lsattr("frequency 9\n")}},
       nullptr, 9},
      {"sysctl other text passes on", {{kSysctl, sysctl("unknown oid\n")}, {kLsattr, lsattr("frequency 9\n")}},
       nullptr, 9},
      {"lsattr 0 is a value", {{kLsattr, lsattr("frequency 0\n")}, {kPsrinfo, psrinfo(kPsrinfoText)}}, "5", 0},
      {"psrinfo third line", {{kPsrinfo, psrinfo(kPsrinfoText)}}, "5", 1200000000},
      // The environment, only when everything else failed.
      {"environment last", {{kCpuinfo, "\nno\n"}, {kPsrinfo, psrinfo("no match\n\n")}}, "123.9", 123},
      {"environment not a number", {}, "fast", 0},
      {"nothing at all", {}, nullptr, 0},
  };
  int descriptors = open_descriptors();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    lay_out(c.sources);
    if (c.environment) {
      setenv("cpucyclespersecond", c.environment, 1);
    } else {
      unsetenv("cpucyclespersecond");
    }
    EXPECT_EQ(lookup(), c.expect);
  }
  // Every file and pipe was closed again.
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(PersecondSources, EveryCallLooksAgain) {
  lay_out({{kConfig, "100\n"}});
  EXPECT_EQ(lookup(), 100);
  lay_out({{kConfig, "200\n"}});
  EXPECT_EQ(lookup(), 200);
  lay_out({});
  EXPECT_EQ(lookup(), 0);
}

}  // namespace
