// The provider through EVP, in a library context of the test: its keys and
// ciphertexts checked against the library itself and against OpenSSL's own
// X25519, its refusals, and its key pool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "provider_fixture.h"
#include "sntrup761.h"

namespace {

using provider_test::Bytes;
using provider_test::Context;
using provider_test::drain_errors;
using Pkey = std::unique_ptr<EVP_PKEY, provider_test::PkeyDeleter>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, provider_test::CtxDeleter>;

constexpr const char *kPlain = "sntrup761";
constexpr const char *kHybrid = "X25519-sntrup761";
constexpr size_t kPk = SNTRUP761_PUBLICKEYBYTES, kSk = SNTRUP761_SECRETKEYBYTES, kCt = SNTRUP761_CIPHERTEXTBYTES;
constexpr size_t kPkInSk = 382;  // the public key's offset inside the secret key

Bytes slice(const Bytes &b, size_t from, size_t len) { return Bytes(b.begin() + from, b.begin() + from + len); }

Pkey keygen(OSSL_LIB_CTX *lib, const char *alg) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(lib, alg, nullptr));
  EVP_PKEY *key = nullptr;
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) return nullptr;
  return Pkey(key);
}

// A raw key part ("pub", "priv", "encoded-pub-key"); empty when refused.
Bytes raw(EVP_PKEY *key, const char *name) {
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(key, name, nullptr, 0, &len) != 1) return {};
  Bytes b(len);
  if (EVP_PKEY_get_octet_string_param(key, name, b.data(), b.size(), &len) != 1) return {};
  b.resize(len);
  return b;
}

// A key of the provider from raw parts (either may be empty).
Pkey from_raw(OSSL_LIB_CTX *lib, const char *alg, const Bytes &pub, const Bytes &priv) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(lib, alg, nullptr));
  OSSL_PARAM params[3];
  size_t n = 0;
  Bytes pub_copy = pub, priv_copy = priv;
  if (!pub.empty()) params[n++] = OSSL_PARAM_construct_octet_string("pub", pub_copy.data(), pub_copy.size());
  if (!priv.empty()) params[n++] = OSSL_PARAM_construct_octet_string("priv", priv_copy.data(), priv_copy.size());
  params[n] = OSSL_PARAM_construct_end();
  EVP_PKEY *key = nullptr;
  const int selection = priv.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR;
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 || EVP_PKEY_fromdata(ctx.get(), &key, selection, params) != 1)
    return nullptr;
  return Pkey(key);
}

struct Encapsulated {
  Bytes ct, secret;
};

Encapsulated encapsulate(OSSL_LIB_CTX *lib, EVP_PKEY *key) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(lib, key, nullptr));
  size_t ctlen = 0, klen = 0;
  if (ctx == nullptr || EVP_PKEY_encapsulate_init(ctx.get(), nullptr) != 1 ||
      EVP_PKEY_encapsulate(ctx.get(), nullptr, &ctlen, nullptr, &klen) != 1)
    return {};
  Encapsulated e{Bytes(ctlen), Bytes(klen)};
  if (EVP_PKEY_encapsulate(ctx.get(), e.ct.data(), &ctlen, e.secret.data(), &klen) != 1) return {};
  e.ct.resize(ctlen);
  e.secret.resize(klen);
  return e;
}

// Decapsulation into a buffer of `room` bytes filled with 0xAA: the buffer
// is returned whatever happens, so a refusal can be seen to write nothing.
struct Decapsulated {
  bool ok;
  Bytes out;
};

Decapsulated decapsulate(OSSL_LIB_CTX *lib, EVP_PKEY *key, const Bytes &ct, size_t room = 64) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(lib, key, nullptr));
  Decapsulated d{false, Bytes(room, 0xAA)};
  size_t len = room;
  if (ctx == nullptr || EVP_PKEY_decapsulate_init(ctx.get(), nullptr) != 1) return d;
  d.ok = EVP_PKEY_decapsulate(ctx.get(), d.out.data(), &len, ct.data(), ct.size()) == 1;
  if (d.ok) d.out.resize(len);
  return d;
}

// X25519 from OpenSSL's default provider, independent of the one under test.
Bytes x25519_public(const Bytes &priv) {
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), priv.size()));
  Bytes pub(32);
  size_t len = pub.size();
  EVP_PKEY_get_raw_public_key(k.get(), pub.data(), &len);
  return pub;
}

Bytes x25519_shared(const Bytes &priv, const Bytes &peer_pub) {
  Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), priv.size()));
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_pub.data(), peer_pub.size()));
  PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  Bytes out(32);
  size_t len = out.size();
  EVP_PKEY_derive_init(ctx.get());
  EVP_PKEY_derive_set_peer(ctx.get(), peer.get());
  EVP_PKEY_derive(ctx.get(), out.data(), &len);
  return out;
}

Bytes library_dec(const Bytes &ct, const Bytes &sk) {
  Bytes k(SNTRUP761_BYTES);
  sntrup761_dec(k.data(), ct.data(), sk.data());
  return k;
}

class ProviderEvp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx_.loaded()) << drain_errors();
    drain_errors();
  }
  OSSL_LIB_CTX *lib() { return ctx_.lib(); }
  Context ctx_;
};

TEST_F(ProviderEvp, KeyGenerationExportAndDecapsulationByTheLibrary) {
  Pkey key = keygen(lib(), kPlain);
  ASSERT_NE(key, nullptr) << drain_errors();
  const Bytes pub = raw(key.get(), "pub"), priv = raw(key.get(), "priv");
  ASSERT_EQ(pub.size(), kPk);
  ASSERT_EQ(priv.size(), kSk);
  EXPECT_EQ(slice(priv, kPkInSk, kPk), pub);
  EXPECT_EQ(raw(key.get(), "encoded-pub-key"), pub);

  // The same through the export path (EVP_PKEY_todata).
  OSSL_PARAM *exported = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(key.get(), EVP_PKEY_KEYPAIR, &exported), 1);
  const OSSL_PARAM *p = OSSL_PARAM_locate_const(exported, "priv");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Bytes(static_cast<const unsigned char *>(p->data), static_cast<const unsigned char *>(p->data) + p->data_size), priv);
  OSSL_PARAM_free(exported);

  const Encapsulated e = encapsulate(lib(), key.get());
  ASSERT_EQ(e.ct.size(), kCt) << drain_errors();
  ASSERT_EQ(e.secret.size(), SNTRUP761_BYTES);
  EXPECT_EQ(library_dec(e.ct, priv), e.secret);
  const Decapsulated d = decapsulate(lib(), key.get(), e.ct);
  ASSERT_TRUE(d.ok) << drain_errors();
  EXPECT_EQ(d.out, e.secret);

  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), int(8 * kPk));
  EXPECT_EQ(EVP_PKEY_get_security_bits(key.get()), 128);
  EXPECT_EQ(EVP_PKEY_get_size(key.get()), int(kCt));
}

TEST_F(ProviderEvp, LibraryKeyPairWorksBothWays) {
  Bytes pk(kPk), sk(kSk);
  sntrup761_keypair(pk.data(), sk.data());
  Pkey pair = from_raw(lib(), kPlain, pk, sk), pub_only = from_raw(lib(), kPlain, pk, {});
  ASSERT_NE(pair, nullptr) << drain_errors();
  ASSERT_NE(pub_only, nullptr) << drain_errors();
  EXPECT_EQ(raw(pair.get(), "priv"), sk);

  // Provider encapsulates, library decapsulates.
  const Encapsulated e = encapsulate(lib(), pub_only.get());
  ASSERT_EQ(e.ct.size(), kCt);
  EXPECT_EQ(library_dec(e.ct, sk), e.secret);
  // Library encapsulates, provider decapsulates.
  Bytes ct(kCt), k(SNTRUP761_BYTES);
  sntrup761_enc(ct.data(), k.data(), pk.data());
  const Decapsulated d = decapsulate(lib(), pair.get(), ct);
  ASSERT_TRUE(d.ok) << drain_errors();
  EXPECT_EQ(d.out, k);
  // A forged ciphertext is no error: it gives the library's pseudo-random key.
  ct[5] ^= 1;
  const Decapsulated forged = decapsulate(lib(), pair.get(), ct);
  ASSERT_TRUE(forged.ok);
  EXPECT_EQ(forged.out, library_dec(ct, sk));
  EXPECT_NE(forged.out, k);
}

TEST_F(ProviderEvp, HybridSharesAndSecretLaidOutAsConcatenations) {
  Pkey key = keygen(lib(), kHybrid);
  ASSERT_NE(key, nullptr) << drain_errors();
  const Bytes pub = raw(key.get(), "pub"), priv = raw(key.get(), "priv");
  ASSERT_EQ(pub.size(), kPk + 32);
  ASSERT_EQ(priv.size(), kSk + 32);
  // Client share: sntrup761 public key, then X25519 public key.
  EXPECT_EQ(slice(pub, 0, kPk), slice(priv, kPkInSk, kPk));
  EXPECT_EQ(slice(pub, kPk, 32), x25519_public(slice(priv, kSk, 32)));
  EXPECT_EQ(raw(key.get(), "encoded-pub-key"), pub);

  // Server share: ciphertext, then the server's X25519 public key; secret:
  // the KEM's session key, then the X25519 shared secret.
  const Encapsulated e = encapsulate(lib(), key.get());
  ASSERT_EQ(e.ct.size(), kCt + 32) << drain_errors();
  ASSERT_EQ(e.secret.size(), 64u);
  EXPECT_EQ(slice(e.secret, 0, 32), library_dec(slice(e.ct, 0, kCt), slice(priv, 0, kSk)));
  EXPECT_EQ(slice(e.secret, 32, 32), x25519_shared(slice(priv, kSk, 32), slice(e.ct, kCt, 32)));
  const Decapsulated d = decapsulate(lib(), key.get(), e.ct);
  ASSERT_TRUE(d.ok) << drain_errors();
  EXPECT_EQ(d.out, e.secret);

  // Imported from its raw parts, the key decapsulates the same.
  Pkey imported = from_raw(lib(), kHybrid, {}, priv);
  ASSERT_NE(imported, nullptr) << drain_errors();
  EXPECT_EQ(raw(imported.get(), "pub"), pub);
  EXPECT_EQ(decapsulate(lib(), imported.get(), e.ct).out, e.secret);
}

// Wrong lengths of every input, both schemes: refused with a readable
// error, and nothing made or written.
TEST_F(ProviderEvp, WrongLengthsRefusedWithAnErrorAndNoOutput) {
  struct Case {
    const char *alg;
    size_t pk, sk, ct;
  };
  const Case schemes[] = {{kPlain, kPk, kSk, kCt}, {kHybrid, kPk + 32, kSk + 32, kCt + 32}};
  for (const Case &c : schemes) {
    SCOPED_TRACE(c.alg);
    Pkey good = keygen(lib(), c.alg);
    ASSERT_NE(good, nullptr);
    const Bytes pub = raw(good.get(), "pub"), priv = raw(good.get(), "priv");
    for (size_t len : {size_t{1}, c.pk - 1, c.pk + 1, c.pk == kPk ? kPk + 32 : kPk}) {
      Bytes b(len, 7);
      EXPECT_EQ(from_raw(lib(), c.alg, b, {}), nullptr) << len;
      EXPECT_NE(drain_errors().find("wrong public key length"), std::string::npos) << len;
    }
    for (size_t len : {size_t{1}, c.sk - 1, c.sk + 1}) {
      Bytes b = priv;
      b.resize(len, 7);
      EXPECT_EQ(from_raw(lib(), c.alg, {}, b), nullptr) << len;
      EXPECT_NE(drain_errors().find("wrong secret key length"), std::string::npos) << len;
    }
    // The TLS server's path: the client's share set on an empty key.
    PkeyCtx pctx(EVP_PKEY_CTX_new_from_name(lib(), c.alg, nullptr));
    EVP_PKEY *empty = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen_init(pctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_paramgen(pctx.get(), &empty), 1);
    Pkey share_key(empty);
    Bytes short_share(pub.begin(), pub.end() - 1);
    EXPECT_NE(EVP_PKEY_set1_encoded_public_key(share_key.get(), short_share.data(), short_share.size()), 1);
    EXPECT_NE(drain_errors().find("wrong public key length"), std::string::npos);
    EXPECT_TRUE(raw(share_key.get(), "pub").empty());
    drain_errors();
    ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(share_key.get(), pub.data(), pub.size()), 1);
    EXPECT_EQ(raw(share_key.get(), "pub"), pub);

    const Bytes ct = encapsulate(lib(), good.get()).ct;
    for (size_t len : {size_t{1}, c.ct - 1, c.ct + 1, kCt + (c.ct == kCt ? 32 : 0) - (c.ct == kCt ? 0 : 32)}) {
      Bytes b = ct;
      b.resize(len, 7);
      const Decapsulated d = decapsulate(lib(), good.get(), b);
      EXPECT_FALSE(d.ok) << len;
      EXPECT_EQ(d.out, Bytes(64, 0xAA)) << len;
      const std::string errors = drain_errors();
      EXPECT_NE(errors.find("wrong ciphertext length"), std::string::npos) << len << errors;
    }
    // A session-key buffer too small is refused too, untouched.
    const size_t secret = c.ct == kCt ? 32 : 64;
    const Decapsulated small = decapsulate(lib(), good.get(), ct, secret - 1);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.out, Bytes(secret - 1, 0xAA));
    EXPECT_NE(drain_errors().find("output buffer too small"), std::string::npos);
  }
}

TEST_F(ProviderEvp, MissingPartsMismatchesAndUnknownGroupRefused) {
  Pkey a = keygen(lib(), kPlain), b = keygen(lib(), kPlain);
  ASSERT_TRUE(a && b);
  Pkey pub_only = from_raw(lib(), kPlain, raw(a.get(), "pub"), {});
  ASSERT_NE(pub_only, nullptr);

  PkeyCtx dctx(EVP_PKEY_CTX_new_from_pkey(lib(), pub_only.get(), nullptr));
  EXPECT_NE(EVP_PKEY_decapsulate_init(dctx.get(), nullptr), 1);
  EXPECT_NE(drain_errors().find("key has no secret part"), std::string::npos);
  EXPECT_TRUE(raw(pub_only.get(), "priv").empty());
  EXPECT_NE(drain_errors().find("key has no secret part"), std::string::npos);
  EXPECT_NE(EVP_PKEY_private_check(dctx.get()), 1);
  EXPECT_NE(drain_errors().find("key has no secret part"), std::string::npos);

  // A public key with another key's secret key.
  EXPECT_EQ(from_raw(lib(), kPlain, raw(b.get(), "pub"), raw(a.get(), "priv")), nullptr);
  EXPECT_NE(drain_errors().find("public key does not belong to the secret key"), std::string::npos);

  // An empty key (parameters only) cannot encapsulate.
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_name(lib(), kHybrid, nullptr));
  EVP_PKEY *empty = nullptr;
  ASSERT_EQ(EVP_PKEY_paramgen_init(pctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_paramgen(pctx.get(), &empty), 1);
  Pkey empty_key(empty);
  PkeyCtx ectx(EVP_PKEY_CTX_new_from_pkey(lib(), empty_key.get(), nullptr));
  EXPECT_NE(EVP_PKEY_encapsulate_init(ectx.get(), nullptr), 1);
  EXPECT_NE(drain_errors().find("key has no public part"), std::string::npos);

  // Key generation for another group's name.
  PkeyCtx gctx(EVP_PKEY_CTX_new_from_name(lib(), kPlain, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(gctx.get()), 1);
  EXPECT_NE(EVP_PKEY_CTX_set_group_name(gctx.get(), "X25519"), 1);
  EXPECT_NE(drain_errors().find("unknown group name"), std::string::npos);
}

TEST_F(ProviderEvp, ValidateMatchAndDup) {
  Pkey a = keygen(lib(), kPlain), b = keygen(lib(), kPlain), h = keygen(lib(), kHybrid);
  ASSERT_TRUE(a && b && h);
  for (EVP_PKEY *k : {a.get(), h.get()}) {
    PkeyCtx c(EVP_PKEY_CTX_new_from_pkey(lib(), k, nullptr));
    EXPECT_EQ(EVP_PKEY_check(c.get()), 1) << drain_errors();
    EXPECT_EQ(EVP_PKEY_public_check(c.get()), 1);
    EXPECT_EQ(EVP_PKEY_private_check(c.get()), 1);
    EXPECT_EQ(EVP_PKEY_pairwise_check(c.get()), 1);
  }
  Pkey a_pub = from_raw(lib(), kPlain, raw(a.get(), "pub"), {});
  EXPECT_EQ(EVP_PKEY_eq(a.get(), a_pub.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), b.get()), 0);
  Pkey a_dup(EVP_PKEY_dup(a.get()));
  ASSERT_NE(a_dup, nullptr);
  EXPECT_EQ(raw(a_dup.get(), "priv"), raw(a.get(), "priv"));
  EXPECT_EQ(EVP_PKEY_eq(a.get(), a_dup.get()), 1);

  // A secret key whose cached hash is not its public key's, and one whose
  // f was altered: both imported (they have the right length), both
  // refused by the checks.
  Bytes bad_hash = raw(a.get(), "priv"), bad_f = bad_hash;
  bad_hash.back() ^= 1;
  bad_f[0] ^= 1;
  Pkey k1 = from_raw(lib(), kPlain, {}, bad_hash), k2 = from_raw(lib(), kPlain, {}, bad_f);
  ASSERT_TRUE(k1 && k2) << drain_errors();
  PkeyCtx c1(EVP_PKEY_CTX_new_from_pkey(lib(), k1.get(), nullptr)), c2(EVP_PKEY_CTX_new_from_pkey(lib(), k2.get(), nullptr));
  EXPECT_NE(EVP_PKEY_private_check(c1.get()), 1);
  EXPECT_NE(drain_errors().find("secret key is inconsistent"), std::string::npos);
  EXPECT_NE(EVP_PKEY_check(c2.get()), 1);
  EXPECT_NE(drain_errors().find("secret key is inconsistent"), std::string::npos);
}

// ---- the key pool ---------------------------------------------------------

// The provider's own report on the pool of the calling thread.
struct PoolState {
  int enabled = -1;
  unsigned keys = ~0u;
};

PoolState pool_state(OSSL_LIB_CTX *lib) {
  PoolState s;
  OSSL_PROVIDER *prov = OSSL_PROVIDER_load(lib, "sntrup761avx");
  OSSL_PARAM params[] = {OSSL_PARAM_construct_int("sntrup761avx-pool", &s.enabled),
                         OSSL_PARAM_construct_uint("sntrup761avx-pool-keys", &s.keys), OSSL_PARAM_construct_end()};
  if (prov != nullptr) OSSL_PROVIDER_get_params(prov, params);
  OSSL_PROVIDER_unload(prov);
  return s;
}

// n keys' public keys (the KEM's part), made on the calling thread; every
// other key is a hybrid's, unless `plain_only`.
std::vector<Bytes> public_keys(OSSL_LIB_CTX *lib, int n, bool plain_only = false) {
  std::vector<Bytes> out;
  for (int i = 0; i < n; ++i) {
    Pkey k = keygen(lib, i % 2 == 0 || plain_only ? kPlain : kHybrid);
    if (k == nullptr) break;
    out.push_back(slice(raw(k.get(), "pub"), 0, kPk));
  }
  return out;
}

TEST_F(ProviderEvp, PoolRefillsByBatchAndHandsOutDistinctKeys) {
  // On a thread of its own, so the pool starts empty.
  std::vector<unsigned> counts;
  std::vector<Bytes> keys;
  std::thread t([&] {
    counts.push_back(pool_state(lib()).keys);
    for (int i = 0; i < 70; ++i) {
      auto k = public_keys(lib(), 1);
      keys.insert(keys.end(), k.begin(), k.end());
      counts.push_back(pool_state(lib()).keys);
    }
  });
  t.join();
  ASSERT_EQ(keys.size(), 70u);
  EXPECT_EQ(pool_state(lib()).enabled, 1);
  // Empty, then one batch of 32 per 32 keys: 31, 30, ..., 0, 31, ...
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], i == 0 ? 0u : 31 - (i - 1) % 32) << i;
  EXPECT_EQ(std::set<Bytes>(keys.begin(), keys.end()).size(), keys.size());
}

TEST_F(ProviderEvp, ForkedChildNeverUsesItsParentsPool) {
  std::vector<Bytes> parent_first = public_keys(lib(), 1);  // the pool now holds keys
  ASSERT_GT(pool_state(lib()).keys, 0u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    const unsigned before = pool_state(lib()).keys;
    bool ok = write(fds[1], &before, sizeof before) == sizeof before;
    for (const Bytes &k : public_keys(lib(), 40)) ok = ok && write(fds[1], k.data(), k.size()) == ssize_t(k.size());
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  const std::vector<Bytes> parent = public_keys(lib(), 40);
  unsigned child_before = ~0u;
  ASSERT_EQ(read(fds[0], &child_before, sizeof child_before), ssize_t(sizeof child_before));
  std::vector<Bytes> from_child;
  for (;;) {
    Bytes k(kPk);
    size_t got = 0;
    ssize_t r = 1;
    while (got < k.size() && (r = read(fds[0], k.data() + got, k.size() - got)) > 0) got += size_t(r);
    if (got < k.size()) break;
    from_child.push_back(k);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(child_before, 0u);
  ASSERT_EQ(from_child.size(), 40u);
  std::set<Bytes> all(parent.begin(), parent.end());
  all.insert(from_child.begin(), from_child.end());
  EXPECT_EQ(all.size(), 80u);
}

TEST(ProviderConfig, PoolOffGivesSingleKeyGeneration) {
  Context off("pool = off\n");
  ASSERT_TRUE(off.loaded()) << drain_errors();
  std::vector<unsigned> counts;
  std::vector<Bytes> keys;
  std::thread t([&] {
    keys = public_keys(off.lib(), 4);
    counts.push_back(pool_state(off.lib()).keys);
  });
  t.join();
  EXPECT_EQ(pool_state(off.lib()).enabled, 0);
  EXPECT_EQ(counts, std::vector<unsigned>{0});
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(std::set<Bytes>(keys.begin(), keys.end()).size(), 4u);
  Pkey k = keygen(off.lib(), kPlain);
  const Encapsulated e = encapsulate(off.lib(), k.get());
  EXPECT_EQ(library_dec(e.ct, raw(k.get(), "priv")), e.secret);
}

// Threads drawing at once each get their own pool and distinct keys.  The
// pools belong to the module, not to one provider instance: unloading one
// of two instances leaves them, unloading the last wipes them while their
// threads still run (a provider loaded again finds them empty), and the
// threads then exit cleanly.
TEST(ProviderThreads, PoolsPerThreadSurviveOneInstanceAndAreWipedWithTheLast) {
  auto a = std::make_unique<Context>(), b = std::make_unique<Context>();
  ASSERT_TRUE(a->loaded() && b->loaded()) << drain_errors();
  constexpr int kThreads = 4, kKeys = 40;
  std::atomic<int> phase{0}, ready{0};
  std::unique_ptr<Context> again;
  std::vector<std::vector<Bytes>> keys(kThreads);
  std::vector<unsigned> left_after_one(kThreads), left_after_all(kThreads);
  auto step = [&](int done, int next) {  // reports `done`, waits for `next`
    ++ready;
    while (ready.load() < done * kThreads || phase.load() < next) std::this_thread::yield();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // sntrup761 keys only: OpenSSL 3.0 itself crashes at the exit of a
      // thread that used its random generator (X25519) in a library
      // context freed before the thread ends.
      keys[t] = public_keys(t % 2 == 0 ? a->lib() : b->lib(), kKeys, true);
      step(1, 1);
      left_after_one[t] = pool_state(b->lib()).keys;
      step(2, 2);
      left_after_all[t] = pool_state(again->lib()).keys;
      step(3, 3);
    });
  auto await = [&](int n) {
    while (ready.load() < n * kThreads) std::this_thread::yield();
  };
  await(1);
  a.reset();
  phase = 1;
  await(2);
  b.reset();
  again = std::make_unique<Context>();
  const bool reloaded = again->loaded();
  phase = 2;
  await(3);
  phase = 3;
  for (std::thread &t : threads) t.join();
  EXPECT_TRUE(reloaded);
  std::set<Bytes> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(keys[t].size(), size_t(kKeys));
    EXPECT_EQ(left_after_one[t], 2 * 32u - kKeys) << t;  // two refills, 40 keys taken
    EXPECT_EQ(left_after_all[t], 0u) << t;
    all.insert(keys[t].begin(), keys[t].end());
  }
  EXPECT_EQ(all.size(), size_t(kThreads * kKeys));
}

// OpenSSL 3.0's configuration loader drops the provider's error: the
// refusal shows as a provider that is not there.
TEST(ProviderConfig, BadValuesStopTheProviderLoading) {
  for (const char *line : {"pool = maybe\n", "sntrup761_group_id = 0x10000\n", "x25519_sntrup761_group_id = 12z\n",
                           "sntrup761_group_id = 0xfe62\n"}) {
    SCOPED_TRACE(line);
    Context bad(line);
    EXPECT_FALSE(bad.loaded());
    drain_errors();
  }
}

}  // namespace
