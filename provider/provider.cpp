// The provider itself: its configuration, its algorithms, its TLS groups
// and its teardown.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <stdlib.h>
#include <strings.h>

#include "errors.h"
#include "pool.h"
#include "provider.h"

namespace sntrup_provider {
namespace {

// Both algorithm tables attach this property to each entry, so a fetch with the query
// "provider=sntrup761avx" picks these implementations even if another provider offers the same
// names.
constexpr const char *kProperties = "provider=sntrup761avx";

// Configuration names, read from the provider's section of openssl.cnf.
constexpr const char *kConfPool = "pool";
// The order follows the Scheme enum, plain first and hybrid second: read_config uses one index for
// this array and for group_id, so swapping the names would swap the code points.
constexpr const char *kConfGroupId[2] = {"sntrup761_group_id", "x25519_sntrup761_group_id"};

// Provider parameters beyond the standard ones: whether key generation
// draws from the pool, and how many keys the calling thread's pool holds.
constexpr const char *kParamPool = "sntrup761avx-pool";
constexpr const char *kParamPoolKeys = "sntrup761avx-pool-keys";

// ---- configuration --------------------------------------------------------

// "on"/"off" and their usual spellings; anything else is refused.
bool parse_switch(const char *s, bool *value) {
  static const char *const ons[] = {"1", "on", "yes", "true"}, *const offs[] = {"0", "off", "no", "false"};
  for (const char *on : ons)
    if (strcasecmp(s, on) == 0) return *value = true;
  // The result says whether the spelling is known, not which way the switch stands. Assigning
  // false yields false, hence the negation: "OFF" stores false and still returns true.
  for (const char *off : offs)
    if (strcasecmp(s, off) == 0) return !(*value = false);
  // An unknown spelling leaves *value as it was.
  return false;
}

// A TLS code point, decimal or 0x-prefixed hexadecimal, 1 to 0xFFFF.
bool parse_group_id(const char *s, uint16_t *value) {
  char *end = nullptr;
  // Base 0 lets the prefix choose the radix: "0xFE61" and "65121" both give 65121.
  const unsigned long v = strtoul(s, &end, 0);
  // No digits at all, as in an empty string, leave end at s, and trailing text such as "12x"
  // leaves it short of the terminator. strtoul accepts a minus sign and negates in unsigned
  // arithmetic, so a leading sign is refused separately. An overflow returns ULONG_MAX, which the
  // upper bound catches before the value is narrowed to 16 bits.
  if (end == s || *end != '\0' || v == 0 || v > 0xFFFF || *s == '-' || *s == '+') return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

// Overwrites only the settings the configuration names, so the caller must have stored the
// defaults first. Returns false, with an error raised, for a value that is present but unusable or
// for clashing code points.
bool read_config(ProviderContext *prov, const OSSL_DISPATCH *in) {
  OSSL_FUNC_core_get_params_fn *core_get_params = nullptr;
  for (; in->function_id != 0; ++in)
    if (in->function_id == OSSL_FUNC_CORE_GET_PARAMS) core_get_params = OSSL_FUNC_core_get_params(in);
  // Without this core function, or when the call to it fails, there is no configuration to read
  // and the defaults stand.
  if (core_get_params == nullptr) return true;
  char *pool = nullptr, *ids[2] = {nullptr, nullptr};
  // Each entry points at a local pointer that the core fills with the address of a string it owns:
  // nothing is freed here. A name missing from the section leaves its pointer null.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_ptr(kConfPool, &pool, 0),
                         OSSL_PARAM_construct_utf8_ptr(kConfGroupId[0], &ids[0], 0),
                         OSSL_PARAM_construct_utf8_ptr(kConfGroupId[1], &ids[1], 0), OSSL_PARAM_construct_end()};
  if (core_get_params(prov->handle, params) != 1) return true;
  if (pool != nullptr && !parse_switch(pool, &prov->use_pool)) {
    SNTRUP_PROV_ERROR(prov->handle, kErrBadConfig, "%s = %s: expected on or off", kConfPool, pool);
    return false;
  }
  for (int s = 0; s < 2; ++s) {
    if (ids[s] != nullptr && !parse_group_id(ids[s], &prov->group_id[s])) {
      SNTRUP_PROV_ERROR(prov->handle, kErrBadConfig, "%s = %s: expected a code point from 1 to 0xffff",
                        kConfGroupId[s], ids[s]);
      return false;
    }
  }
  // Compared after the defaults and the configured values are merged, so setting one name alone
  // can clash: sntrup761_group_id = 0xFE62 equals the hybrid's default and is refused.
  if (prov->group_id[0] == prov->group_id[1]) {
    SNTRUP_PROV_ERROR(prov->handle, kErrBadConfig, "%s and %s are both 0x%04x", kConfGroupId[0], kConfGroupId[1],
                      prov->group_id[0]);
    return false;
  }
  return true;
}

// ---- algorithms -----------------------------------------------------------

const OSSL_ALGORITHM kKeymgmtAlgorithms[] = {
    {"sntrup761", kProperties, kKeymgmtPlain, "sntrup761 key management"},
    {"X25519-sntrup761", kProperties, kKeymgmtHybrid, "X25519 with sntrup761, key management"},
    {nullptr, nullptr, nullptr, nullptr},
};
const OSSL_ALGORITHM kKemAlgorithms[] = {
    {"sntrup761", kProperties, kKemPlain, "sntrup761 KEM"},
    {"X25519-sntrup761", kProperties, kKemHybrid, "X25519 with sntrup761, KEM"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The tables are constant and the same for each instance, so the context is ignored and no_store
// is 0, which lets the core cache the answer. An operation without a table gets null.
const OSSL_ALGORITHM *query_operation(void *, int operation_id, int *no_store) {
  *no_store = 0;
  switch (operation_id) {
    case OSSL_OP_KEYMGMT: return kKeymgmtAlgorithms;
    case OSSL_OP_KEM: return kKemAlgorithms;
    default: return nullptr;
  }
}

// ---- provider parameters and capabilities ---------------------------------

const OSSL_PARAM *gettable_params(void *) {
  static const OSSL_PARAM gettable[] = {
      OSSL_PARAM_utf8_ptr(OSSL_PROV_PARAM_NAME, nullptr, 0), OSSL_PARAM_utf8_ptr(OSSL_PROV_PARAM_VERSION, nullptr, 0),
      OSSL_PARAM_utf8_ptr(OSSL_PROV_PARAM_BUILDINFO, nullptr, 0), OSSL_PARAM_int(OSSL_PROV_PARAM_STATUS, nullptr),
      OSSL_PARAM_int(kParamPool, nullptr), OSSL_PARAM_uint(kParamPoolKeys, nullptr), OSSL_PARAM_END};
  return gettable;
}

// Answers only the parameters present in the caller's array; a name that OSSL_PARAM_locate does
// not find is skipped. A set call fails when the caller's entry has an unsuitable type or size,
// and that ends the whole request with 0. The key count is that of the thread asking, and reading
// it creates no pool.
int get_params(void *provctx, OSSL_PARAM params[]) {
  const ProviderContext *prov = static_cast<const ProviderContext *>(provctx);
  OSSL_PARAM *p;
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_NAME)) != nullptr && !OSSL_PARAM_set_utf8_ptr(p, kProviderName))
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_VERSION)) != nullptr &&
      !OSSL_PARAM_set_utf8_ptr(p, SNTRUP761AVX_VERSION))
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_BUILDINFO)) != nullptr &&
      !OSSL_PARAM_set_utf8_ptr(p, "sntrup761avx " SNTRUP761AVX_VERSION))
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_STATUS)) != nullptr && !OSSL_PARAM_set_int(p, 1)) return 0;
  if ((p = OSSL_PARAM_locate(params, kParamPool)) != nullptr && !OSSL_PARAM_set_int(p, prov->use_pool)) return 0;
  if ((p = OSSL_PARAM_locate(params, kParamPoolKeys)) != nullptr && !OSSL_PARAM_set_uint(p, pool_available()))
    return 0;
  return 1;
}

// TLS 1.3 (0x0304) and later; never DTLS.
constexpr int kTls13 = 0x0304;
// Both groups are KEMs: the client sends a public key, the server a ciphertext.
constexpr unsigned kSecurityBits = 128;

// Describes one group to the core through the callback. The same name serves as group name,
// internal name and algorithm, so it must match the entries in the key management and KEM tables
// for the core to fetch them.
int tls_group(const ProviderContext *prov, Scheme s, OSSL_CALLBACK *cb, void *arg) {
  // The cast is there because the OSSL_PARAM constructor takes a non-const pointer.
  char *name = const_cast<char *>(scheme_name(s));
  unsigned id = prov->group_id[static_cast<int>(s)], bits = kSecurityBits, is_kem = 1;
  // For these limits 0 means no upper bound and -1 means the protocol is not supported, so one
  // variable can serve both DTLS entries.
  int min_tls = kTls13, max_tls = 0, no_dtls = -1;
  // The entries hold the addresses of the locals above, so they are valid only until this function
  // returns; the callback has to take what it needs during the call.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_CAPABILITY_TLS_GROUP_NAME, name, 0),
      OSSL_PARAM_construct_utf8_string(OSSL_CAPABILITY_TLS_GROUP_NAME_INTERNAL, name, 0),
      OSSL_PARAM_construct_uint(OSSL_CAPABILITY_TLS_GROUP_ID, &id),
      OSSL_PARAM_construct_utf8_string(OSSL_CAPABILITY_TLS_GROUP_ALG, name, 0),
      OSSL_PARAM_construct_uint(OSSL_CAPABILITY_TLS_GROUP_SECURITY_BITS, &bits),
      OSSL_PARAM_construct_uint(OSSL_CAPABILITY_TLS_GROUP_IS_KEM, &is_kem),
      OSSL_PARAM_construct_int(OSSL_CAPABILITY_TLS_GROUP_MIN_TLS, &min_tls),
      OSSL_PARAM_construct_int(OSSL_CAPABILITY_TLS_GROUP_MAX_TLS, &max_tls),
      OSSL_PARAM_construct_int(OSSL_CAPABILITY_TLS_GROUP_MIN_DTLS, &no_dtls),
      OSSL_PARAM_construct_int(OSSL_CAPABILITY_TLS_GROUP_MAX_DTLS, &no_dtls),
      OSSL_PARAM_construct_end()};
  return cb(params, arg);
}

int get_capabilities(void *provctx, const char *capability, OSSL_CALLBACK *cb, void *arg) {
  const ProviderContext *prov = static_cast<const ProviderContext *>(provctx);
  // Other capabilities: none to report, which is no error.
  if (strcasecmp(capability, "TLS-GROUP") != 0) return 1;
  // A zero from the callback stops the walk: the hybrid group is not reported after a failure on
  // the plain one.
  return tls_group(prov, Scheme::plain, cb, arg) && tls_group(prov, Scheme::hybrid, cb, arg);
}

const OSSL_ITEM *get_reason_strings(void *) { return kReasonStrings; }

// Undoes a successful provider_init: one pool_detach for its pool_attach, then the child context,
// then the structure that holds the pointer to it.
void teardown(void *provctx) {
  ProviderContext *prov = static_cast<ProviderContext *>(provctx);
  pool_detach();
  OSSL_LIB_CTX_free(prov->child);
  OPENSSL_free(prov);
}

// The core finds entries by their function id, and the zero id ends the table. The casts give
// differing signatures one common pointer type, so the compiler does not check that a function
// matches its id.
const OSSL_DISPATCH kProviderTable[] = {
    {OSSL_FUNC_PROVIDER_TEARDOWN, reinterpret_cast<void (*)(void)>(teardown)},
    {OSSL_FUNC_PROVIDER_GETTABLE_PARAMS, reinterpret_cast<void (*)(void)>(gettable_params)},
    {OSSL_FUNC_PROVIDER_GET_PARAMS, reinterpret_cast<void (*)(void)>(get_params)},
    {OSSL_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(query_operation)},
    {OSSL_FUNC_PROVIDER_GET_REASON_STRINGS, reinterpret_cast<void (*)(void)>(get_reason_strings)},
    {OSSL_FUNC_PROVIDER_GET_CAPABILITIES, reinterpret_cast<void (*)(void)>(get_capabilities)},
    {0, nullptr},
};

}  // namespace

int provider_init(const OSSL_CORE_HANDLE *handle, const OSSL_DISPATCH *in, const OSSL_DISPATCH **out,
                  void **provctx) {
  ProviderContext *prov = static_cast<ProviderContext *>(OPENSSL_zalloc(sizeof(ProviderContext)));
  if (prov == nullptr) {
    // Reported through the handle argument, since there is no context yet to take it from.
    SNTRUP_PROV_ERROR(handle, kErrOutOfMemory, "provider context");
    return 0;
  }
  prov->handle = handle;
  // These defaults must precede read_config, which leaves unconfigured settings alone and compares
  // the two code points at its end.
  prov->use_pool = true;
  prov->group_id[static_cast<int>(Scheme::plain)] = kDefaultGroupIdPlain;
  prov->group_id[static_cast<int>(Scheme::hybrid)] = kDefaultGroupIdHybrid;
  if (!read_config(prov, in)) {
    // Neither the child context nor the pool attachment exists yet, so the structure is all there
    // is to free.
    OPENSSL_free(prov);
    return 0;
  }
  // read_config advanced its own copy of the pointer, so this still starts at the first entry of
  // the core's table.
  prov->child = OSSL_LIB_CTX_new_child(handle, in);
  // pool_attach comes last and is skipped when the child is null. It counts an instance only when
  // it succeeds, so the failure path needs no pool_detach; OSSL_LIB_CTX_free accepts the null
  // child.
  if (prov->child == nullptr || !pool_attach()) {
    SNTRUP_PROV_ERROR(handle, kErrOutOfMemory, "provider set-up");
    OSSL_LIB_CTX_free(prov->child);
    OPENSSL_free(prov);
    return 0;
  }
  *out = kProviderTable;
  *provctx = prov;
  return 1;
}

}  // namespace sntrup_provider
