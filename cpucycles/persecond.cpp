// cpucycles_amd64cpuinfo_persecond: how many time-stamp counter cycles make
// a second, asked of a fixed series of operating-system sources.  Nothing is
// cached: every call repeats the whole lookup.
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>

#include "common/crypto_namespace.h"
#include "cpucycles.h"
#include "persecond_under.h"

namespace {

constexpr double kKiloHertz = 1000.0;
constexpr double kMegaHertz = 1000000.0;

// x truncated toward zero.  The hardware conversion gives INT64_MIN for a
// NaN or a value beyond the range of long long, where a C++ cast would be
// undefined; a source may well hold "nan" or "1e300".
long long truncate(double x) { return _mm_cvttsd_si64(_mm_set_sd(x)); }

// root followed by tail, for opening; empty (ok false) when it does not fit,
// and then the source counts as one that cannot be opened.
struct Name {
  char text[4096];
  bool ok;
  Name(const char *root, const char *tail) {
    int n = std::snprintf(text, sizeof text, "%s%s", root, tail);
    ok = n >= 0 && static_cast<unsigned>(n) < sizeof text;
  }
};

// A text to scan: a file, or the output of a shell command.
enum class Kind { file, command };

FILE *open_text(Kind kind, const Name &name) {
  if (!name.ok) return nullptr;
  return kind == Kind::file ? std::fopen(name.text, "r") : popen(name.text, "r");
}

void close_text(Kind kind, FILE *f) {
  if (kind == Kind::file) {
    std::fclose(f);
  } else {
    pclose(f);
  }
}

// Skips the rest of the line and the white space after it; false at the end
// of the text.  The two halves are separate scans: as one scan
// "%*[^\n]\n", a line break right where the skip starts (an empty line, or a
// partial match that stopped at the end of a line) fails the first half, so
// nothing is consumed and the search would never move on.  Here the white
// space scan still consumes that line break.
bool skip_line(FILE *f) {
  if (std::fscanf(f, "%*[^\n]") == EOF) return false;
  return std::fscanf(f, "\n") != EOF;
}

// The value of the first place, from the start of a line on, where format
// converts an item; 0 when the text ends first.  Each round either returns
// or consumes at least one character, so the search ends on every text.
double search_lines(FILE *f, const char *format) {
  for (;;) {
    double value = 0;
    int n = std::fscanf(f, format, &value);
    if (n > 0) return value;
    if (n == EOF || !skip_line(f)) return 0;
  }
}

// One scan of format at the start of the text: whether it converted an item.
// The text is closed before the caller judges the value.
bool scan_once(Kind kind, const Name &name, const char *format, double *value) {
  FILE *f = open_text(kind, name);
  if (!f) return false;
  bool converted = std::fscanf(f, format, value) > 0;
  close_text(kind, f);
  return converted;
}

// The line search over the text; 0 when it cannot be opened or nothing matches.
double search(Kind kind, const Name &name, const char *format) {
  FILE *f = open_text(kind, name);
  if (!f) return 0;
  double value = search_lines(f, format);
  close_text(kind, f);
  return value;
}

}  // namespace

extern "C" long long CRYPTO_NAMESPACE(persecond_under)(const char *root) {
  double v = 0;

  // Files holding a number: the configured rate, the frequency the governor
  // is set to or its maximum (both in kHz), and the clock tick.  Any number
  // that converts is taken, 0 and negative values included.
  if (scan_once(Kind::file, Name(root, "/etc/cpucyclespersecond"), "%lf", &v)) return truncate(v);
  if (scan_once(Kind::file, Name(root, "/sys/devices/system/cpu/cpu0/cpufreq/scaling_setspeed"), "%lf", &v))
    return truncate(v * kKiloHertz);
  if (scan_once(Kind::file, Name(root, "/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq"), "%lf", &v))
    return truncate(v * kKiloHertz);
  if (scan_once(Kind::file, Name(root, "/sys/devices/system/cpu/cpu0/clock_tick"), "%lf", &v)) return truncate(v);

  // The processor description, in MHz, under either of its two labels; the
  // file is read afresh for the second.  A NaN is not 0 and is taken.
  v = search(Kind::file, Name(root, "/proc/cpuinfo"), "cpu MHz : %lf");
  if (v != 0) return truncate(v * kMegaHertz);
  v = search(Kind::file, Name(root, "/proc/cpuinfo"), "clock : %lf");
  if (v != 0) return truncate(v * kMegaHertz);

  // Commands of other systems; their error output goes to /dev/null.
  if (scan_once(Kind::command, Name("", "sysctl hw.cpufrequency 2>/dev/null"), "hw.cpufrequency: %lf", &v) && v > 0)
    return truncate(v);
  if (scan_once(Kind::command, Name(root, "/usr/sbin/lsattr -E -l proc0 -a frequency 2>/dev/null"), "frequency %lf", &v))
    return truncate(v);
  v = search(Kind::command, Name(root, "/usr/sbin/psrinfo -v 2>/dev/null"), " The %*s processor operates at %lf MHz");
  if (v != 0) return truncate(v * kMegaHertz);

  // Last, the environment.
  if (const char *s = std::getenv("cpucyclespersecond")) {
    if (std::sscanf(s, "%lf", &v) > 0) return truncate(v);
  }
  return 0;
}

extern "C" long long CRYPTO_NAMESPACE(persecond)(void) { return CRYPTO_NAMESPACE(persecond_under)(""); }
