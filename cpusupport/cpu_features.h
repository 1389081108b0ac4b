// Which of the instruction sets the library is compiled for this processor
// lacks, decided from its CPUID and XGETBV readings.  The decision is a pure
// function of the readings, so that it can be checked on made-up processors.
#ifndef SNTRUP_CPUSUPPORT_CPU_FEATURES_H
#define SNTRUP_CPUSUPPORT_CPU_FEATURES_H

#include <cstdint>

namespace sntrup::cpu {

// The registers the decision reads.  xcr0 is only read when leaf1_ecx
// reports OSXSAVE (XGETBV faults otherwise).
struct Readings {
  uint32_t max_leaf = 0;           // CPUID 0: EAX
  uint32_t leaf1_ecx = 0;          // CPUID 1: ECX
  uint32_t leaf7_ebx = 0;          // CPUID 7, subleaf 0: EBX
  uint32_t max_extended_leaf = 0;  // CPUID 0x80000000: EAX
  uint32_t extended1_ecx = 0;      // CPUID 0x80000001: ECX
  uint64_t xcr0 = 0;               // XGETBV 0
};

enum class Register { Leaf1Ecx, Leaf7Ebx, Extended1Ecx };

struct Feature {
  const char *name;
  Register reg;
  int bit;
};

// Everything -march=haswell lets the compiler use, and AES-NI, which the
// stream and the generator ask for: the features the library's code needs,
// most telling first.  OSXSAVE is the operating system's switch that makes
// XGETBV usable; whether it saves the vector state is read from XCR0.
inline constexpr Feature kFeatures[] = {
    {"AVX", Register::Leaf1Ecx, 28},      {"OSXSAVE", Register::Leaf1Ecx, 27},
    {"AVX2", Register::Leaf7Ebx, 5},      {"BMI2", Register::Leaf7Ebx, 8},
    {"AES-NI", Register::Leaf1Ecx, 25},   {"BMI1", Register::Leaf7Ebx, 3},
    {"FMA", Register::Leaf1Ecx, 12},      {"F16C", Register::Leaf1Ecx, 29},
    {"MOVBE", Register::Leaf1Ecx, 22},    {"POPCNT", Register::Leaf1Ecx, 23},
    {"SSE4.2", Register::Leaf1Ecx, 20},   {"SSE4.1", Register::Leaf1Ecx, 19},
    {"SSSE3", Register::Leaf1Ecx, 9},     {"LZCNT", Register::Extended1Ecx, 5},
};

// XCR0 bits 1 and 2: the operating system saves the XMM and the upper YMM
// halves on a context switch.
inline constexpr uint64_t kXcr0VectorState = 0x6;
inline constexpr const char *kVectorStateName = "operating-system support for the AVX (YMM) register state";

constexpr bool has(const Readings &r, const Feature &f) {
  uint32_t value = 0;
  switch (f.reg) {
    case Register::Leaf1Ecx:
      value = r.max_leaf >= 1 ? r.leaf1_ecx : 0;
      break;
    case Register::Leaf7Ebx:
      value = r.max_leaf >= 7 ? r.leaf7_ebx : 0;
      break;
    case Register::Extended1Ecx:
      value = r.max_extended_leaf >= 0x80000001u ? r.extended1_ecx : 0;
      break;
  }
  return (value >> f.bit) & 1;
}

// The name of the first feature the readings lack, or nullptr when none.
constexpr const char *missing(const Readings &r) {
  for (const Feature &f : kFeatures) {
    if (!has(r, f)) return f.name;
    // Right after OSXSAVE, which makes XCR0 readable.
    if (f.reg == Register::Leaf1Ecx && f.bit == 27 && (r.xcr0 & kXcr0VectorState) != kXcr0VectorState)
      return kVectorStateName;
  }
  return nullptr;
}

}  // namespace sntrup::cpu

#endif
