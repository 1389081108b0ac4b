// The frequency lookup with a root directory in front of every path it uses.
#ifndef SNTRUP_CPUCYCLES_PERSECOND_UNDER_H
#define SNTRUP_CPUCYCLES_PERSECOND_UNDER_H

#ifdef __cplusplus
extern "C" {
#endif

/* cpucycles_amd64cpuinfo_persecond_under: cycles per second from the first
   source that answers, or 0, with root prepended to every file path and to
   every absolute command path ("" reads the machine itself; a test passes a
   directory tree of its own).  root is placed unquoted in shell command
   texts, so it must hold no character the shell treats specially. */
extern long long cpucycles_amd64cpuinfo_persecond_under(const char *root);

#ifdef __cplusplus
}
#endif

#endif
