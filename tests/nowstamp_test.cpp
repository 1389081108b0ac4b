// The timestamp program, run as a separate process: one line of the epoch
// seconds, whatever the arguments, nothing on standard error, status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// build/bin/nowstamp, beside this suite's build/tests/.
std::string program() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "nowstamp").string();
}

struct Output {
  std::string out;
  int status;
};

Output run(const std::string &command) {
  Output r{"", -1};
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

long long clock_seconds() { return std::atoll(run("date +%s").out.c_str()); }

// Decimal digits, a minus sign only in front, no leading zero, one newline.
bool well_formed(const std::string &s) {
  if (s.size() < 2 || s.back() != '\n') return false;
  std::string digits = s.substr(s[0] == '-' ? 1 : 0, s.size() - 1 - (s[0] == '-' ? 1 : 0));
  if (digits.empty() || (digits[0] == '0' && digits.size() > 1)) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

TEST(Nowstamp, PrintsTheClockWhateverTheArguments) {
  ASSERT_TRUE(std::filesystem::exists(program())) << program();
  for (const char *args : {"", " --help", " -1 x y", " ''"}) {
    SCOPED_TRACE(args);
    long long before = clock_seconds();
    // Standard error joins the output, so any of it breaks the format.
    Output r = run(program() + args + " 2>&1 </dev/null");
    long long after = clock_seconds();
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
    ASSERT_TRUE(well_formed(r.out)) << '"' << r.out << '"';
    long long t = std::atoll(r.out.c_str());
    // time() reads the coarse clock, which may lag date's precise one by a
    // tick: just after a second begins it can still say the second before.
    EXPECT_LE(before - 1, t);
    EXPECT_LE(t, after);
  }
}

}  // namespace
