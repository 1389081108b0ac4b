// The names a unit exports.
//
// The build compiles every unit with CRYPTO_NAMESPACE_PREFIX set to the name
// under which it is exported: the generic deliverable
// (crypto_verify_1039_avx_constbranchindex) or a private instance of a KEM
// (crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039).  Sources
// never spell their own name: the primitive is CRYPTO_NAMESPACETOP and a
// helper exported to the unit's other files is CRYPTO_NAMESPACE(helper), so
// two compilations of one source never clash.
#ifndef SNTRUP_COMMON_CRYPTO_NAMESPACE_H
#define SNTRUP_COMMON_CRYPTO_NAMESPACE_H

#ifndef CRYPTO_NAMESPACE_PREFIX
#error "CRYPTO_NAMESPACE_PREFIX must name the unit being compiled"
#endif

#define CRYPTO_NAMESPACE_JOIN_(a, b) a##_##b
#define CRYPTO_NAMESPACE_JOIN(a, b) CRYPTO_NAMESPACE_JOIN_(a, b)

#define CRYPTO_NAMESPACETOP CRYPTO_NAMESPACE_PREFIX
#define CRYPTO_NAMESPACE(name) CRYPTO_NAMESPACE_JOIN(CRYPTO_NAMESPACE_PREFIX, name)

#endif
