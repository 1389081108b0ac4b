// Every build of one primitive, for the suites and the constant-time cases:
// the generic deliverable and the private instances of the two KEM builds,
// which must compute the same.
#ifndef SNTRUP_TESTS_INSTANCES_H
#define SNTRUP_TESTS_INSTANCES_H

namespace instances {

// The signature of each family.
using EncodeFn = void (*)(unsigned char *, const void *);
using DecodeFn = void (*)(void *, const unsigned char *);
using CoreFn = int (*)(unsigned char *, const unsigned char *, const unsigned char *, const unsigned char *);
using VerifyFn = int (*)(const unsigned char *, const unsigned char *);

template <class Fn>
struct Instance {
  const char *name;
  Fn fn;
};

}  // namespace instances

// SNTRUP_ALL_INSTANCES(generic, op_prim): the three builds of crypto_<op_prim>,
// as an initializer of an array of instances::Instance.
#define SNTRUP_KEM_INSTANCE(ns, op_prim) crypto_kem_sntrup761_avx_##ns##_crypto_##op_prim
#define SNTRUP_ALL_INSTANCES(generic, op_prim)                                 \
  {                                                                            \
    {"generic", generic}, {"kem constbranchindex", SNTRUP_KEM_INSTANCE(constbranchindex, op_prim)}, \
        {"kem timingleaks", SNTRUP_KEM_INSTANCE(timingleaks, op_prim)}         \
  }

#endif
