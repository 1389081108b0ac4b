// The processor check: its decision over made-up processors (every needed
// feature taken away in turn, the operating system's vector state, CPUID
// leaves that do not exist), and its answer on this machine.
#include <gtest/gtest.h>

#include <string>

#include "cpusupport/cpu_features.h"
#include "sntrup761.h"

namespace {

using sntrup::cpu::Readings;

// A processor with everything, and an operating system that saves the YMM state.
Readings complete() {
  Readings r;
  r.max_leaf = 0xd;
  r.max_extended_leaf = 0x80000008u;
  for (const auto &f : sntrup::cpu::kFeatures) {
    uint32_t &reg = f.reg == sntrup::cpu::Register::Leaf1Ecx   ? r.leaf1_ecx
                    : f.reg == sntrup::cpu::Register::Leaf7Ebx ? r.leaf7_ebx
                                                               : r.extended1_ecx;
    reg |= 1u << f.bit;
  }
  r.xcr0 = 0x7;  // x87, SSE, AVX
  return r;
}

std::string answer(const Readings &r) {
  const char *m = sntrup::cpu::missing(r);
  return m ? m : "";
}

TEST(Cpu, CompleteProcessorLacksNothing) { EXPECT_EQ(answer(complete()), ""); }

TEST(Cpu, EachFeatureTakenAwayIsNamed) {
  struct Case {
    const char *name;
    uint32_t Readings::*reg;
    int bit;
  } cases[] = {
      {"AVX", &Readings::leaf1_ecx, 28},    {"OSXSAVE", &Readings::leaf1_ecx, 27}, {"AVX2", &Readings::leaf7_ebx, 5},
      {"BMI2", &Readings::leaf7_ebx, 8},    {"AES-NI", &Readings::leaf1_ecx, 25},  {"BMI1", &Readings::leaf7_ebx, 3},
      {"FMA", &Readings::leaf1_ecx, 12},    {"F16C", &Readings::leaf1_ecx, 29},    {"MOVBE", &Readings::leaf1_ecx, 22},
      {"POPCNT", &Readings::leaf1_ecx, 23}, {"SSE4.2", &Readings::leaf1_ecx, 20},  {"SSE4.1", &Readings::leaf1_ecx, 19},
      {"SSSE3", &Readings::leaf1_ecx, 9},   {"LZCNT", &Readings::extended1_ecx, 5},
  };
  for (const auto &c : cases) {
    Readings r = complete();
    r.*c.reg &= ~(1u << c.bit);
    EXPECT_EQ(answer(r), c.name);
  }
  // Two missing: the more telling one is named.
  Readings r = complete();
  r.leaf7_ebx &= ~((1u << 5) | (1u << 8));
  EXPECT_EQ(answer(r), "AVX2");
}

TEST(Cpu, OperatingSystemMustSaveTheVectorState) {
  for (uint64_t xcr0 : {0x0ull, 0x1ull, 0x3ull, 0x5ull}) {
    Readings r = complete();
    r.xcr0 = xcr0;
    EXPECT_EQ(answer(r), sntrup::cpu::kVectorStateName) << "XCR0 " << xcr0;
  }
  Readings r = complete();
  r.xcr0 = 0xe7;  // AVX-512 state as well
  EXPECT_EQ(answer(r), "");
}

TEST(Cpu, LeavesTheProcessorDoesNotHaveCountAsMissing) {
  Readings r = complete();
  r.max_leaf = 6;  // leaf 7 reads as garbage on such a processor: not trusted
  EXPECT_EQ(answer(r), "AVX2");
  r = complete();
  r.max_extended_leaf = 0x80000000u;
  EXPECT_EQ(answer(r), "LZCNT");
  EXPECT_EQ(answer(Readings{}), "AVX");
}

TEST(Cpu, ThisMachineRunsTheLibrary) {
  // The suites run the AVX2 code, so the machine has what it needs.
  EXPECT_EQ(sntrup761avx_cpu_supported(), 1);
  EXPECT_EQ(sntrup761avx_cpu_missing(), nullptr);
}

}  // namespace
