// The constant-time harness.
//
// A case marks its secret inputs undefined for valgrind's memcheck, calls a
// constbranchindex primitive, and declassifies the outputs it has received.
// Run under `valgrind --error-exitcode=1`, any branch or memory address that
// depends on a secret byte is an error.  Outside valgrind the client
// requests do nothing and the cases merely run.
#ifndef SNTRUP_TESTS_CT_CT_H
#define SNTRUP_TESTS_CT_CT_H

#include <valgrind/memcheck.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ct {

// valgrind: undefined from here on, so that any use in a branch or an address is reported.
inline void secret(const void *p, std::size_t n) { (void)VALGRIND_MAKE_MEM_UNDEFINED(p, n); }

// The caller receives these bytes: they are public from here on.
inline void declassify(const void *p, std::size_t n) { (void)VALGRIND_MAKE_MEM_DEFINED(p, n); }

// Deterministic bytes for the inputs of the cases.
void fill_random(void *p, std::size_t n);

// A byte buffer of n random bytes, marked secret.
std::vector<unsigned char> secret_bytes(std::size_t n);

using CaseFunction = void (*)();
struct Registrar {
  Registrar(const char *name, CaseFunction run);
};

}  // namespace ct

// CT_CASE(name) { ... }: one case of the harness.
#define CT_CASE(name)                                              \
  static void ct_case_##name();                                    \
  static const ct::Registrar ct_registrar_##name(#name, ct_case_##name); \
  static void ct_case_##name()

#endif
