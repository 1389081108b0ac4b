// sntrup761avx_cpu_supported: whether this processor and operating system
// run the library.  This unit alone is compiled for the baseline x86-64, so
// that the answer comes before any AVX2 instruction is reached.
#include <cpuid.h>

#include "cpusupport/cpu_features.h"
#include "sntrup761.h"

namespace {

uint64_t xgetbv0() {
  uint32_t eax, edx;
  // XGETBV with ECX = 0, spelled out: the baseline target has no -mxsave.
  asm volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));
  return (uint64_t(edx) << 32) | eax;
}

sntrup::cpu::Readings read_processor() {
  sntrup::cpu::Readings r;
  unsigned a, b, c, d;
  r.max_leaf = __get_cpuid_max(0, nullptr);
  if (r.max_leaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) r.leaf1_ecx = c;
  if (r.max_leaf >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d)) r.leaf7_ebx = b;
  r.max_extended_leaf = __get_cpuid_max(0x80000000u, nullptr);
  if (r.max_extended_leaf >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) r.extended1_ecx = c;
  if ((r.leaf1_ecx >> 27) & 1) r.xcr0 = xgetbv0();
  return r;
}

}  // namespace

extern "C" const char *sntrup761avx_cpu_missing(void) { return sntrup::cpu::missing(read_processor()); }

extern "C" int sntrup761avx_cpu_supported(void) { return sntrup761avx_cpu_missing() == nullptr; }
