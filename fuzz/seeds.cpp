// Writes the seed corpora of the fuzz targets: `seeds DIR` fills
// DIR/<target>/ with a few inputs each, made by the scalar models from a
// fixed generator, so that every run writes the same files.  The inputs
// are laid out as each target reads them (see the targets' comments).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reference/kem.h"
#include "reference/radix.h"
#include "reference/small.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::mt19937_64 rng(761);

Bytes random_bytes(size_t n) {
  Bytes v(n);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

template <class T>
void append(Bytes &v, const T &bytes) {
  v.insert(v.end(), bytes.begin(), bytes.end());
}

void append_le(Bytes &v, uint64_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

std::string root;

void write(const std::string &target, const std::string &name, const Bytes &content) {
  const std::string dir = root + "/" + target;
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f || (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// A valid polynomial of the 4591 format (step 1) or the 1531 format (step 3).
reference::Rq random_rq(int step) {
  reference::Rq x;
  for (auto &c : x) c = int16_t(int(rng() % uint64_t(4590 / step + 1)) * step - 2295);
  return x;
}

reference::PublicKey seeded_public_key;

void kem_dec() {
  const reference::RandomSource random = [](uint8_t *b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(rng());
  };
  reference::PublicKey pk;
  reference::SecretKey sk;
  reference::keypair(pk, sk, random);
  reference::Ciphertext c;
  reference::SessionKey k;
  reference::enc(c, k, pk, random);
  Bytes accepted;
  append(accepted, c);
  append(accepted, sk);
  write("kem_dec", "accepted", accepted);
  Bytes rejected = accepted;
  rejected[500] ^= 4;
  write("kem_dec", "rejected-rounded", rejected);
  rejected = accepted;
  rejected[1030] ^= 1;
  write("kem_dec", "rejected-confirmation", rejected);
  // A damaged key: the first zero coefficient of ginv stored as the field 3,
  // which the products read as 0 (the ciphertext still decapsulates).
  Bytes damaged = accepted;
  const size_t ginv = c.size() + reference::kSkGinv;
  for (size_t i = 0; i < size_t(reference::kP); ++i)
    if (((damaged[ginv + i / 4] >> (2 * (i % 4))) & 3) == 1) {
      damaged[ginv + i / 4] |= uint8_t(3 << (2 * (i % 4)));
      break;
    }
  write("kem_dec", "damaged-ginv", damaged);
  write("kem_dec", "zero", Bytes(c.size() + sk.size(), 0));
  seeded_public_key = pk;
}

// The seeded entry points: encapsulation (the public key, then the seed)
// and key generation (the seed).
void seeded() {
  Bytes enc(seeded_public_key.begin(), seeded_public_key.end());
  append(enc, random_bytes(32));
  write("kem_enc_derand", "valid-key", enc);
  write("kem_enc_derand", "zero", Bytes(seeded_public_key.size() + 32, 0));
  write("kem_keypair_derand", "random", random_bytes(32));
  write("kem_keypair_derand", "zero", Bytes(32, 0));
  // The batch: the seed, then the batch size modulo 4.
  for (uint8_t n : {0, 1, 3}) {
    Bytes batch = random_bytes(32);
    batch.push_back(n);
    write("kem_keypair_batch_derand", "random-" + std::to_string(n), batch);
  }
}

void radix(const std::string &target, size_t bytes, int step, Bytes (*encode)(const reference::Rq &)) {
  write(target, "zero", Bytes(bytes, 0));
  write(target, "ones", Bytes(bytes, 0xFF));
  write(target, "canonical", encode(random_rq(step)));
  reference::Rq top;
  top.fill(2295);
  write(target, "canonical-top", encode(top));
}

void ternary() {
  reference::Small a;
  for (auto &c : a) c = int8_t(int(rng() % 3) - 1);
  const auto s = reference::encode_761x3(a);
  write("ternary", "canonical", Bytes(s.begin(), s.end()));
  reference::Small zero{};
  const auto z = reference::encode_761x3(zero);
  write("ternary", "zero-polynomial", Bytes(z.begin(), z.end()));
  write("ternary", "ones", Bytes(191, 0xFF));
}

void sorts() {
  for (const char *target : {"sort_int32", "sort_uint32"}) {
    write(target, "8", random_bytes(4 * 8));
    write(target, "257", random_bytes(4 * 257));
    // The KEM's length: 761 words, the extremes of both orders among them,
    // then 7 words of padding 0xFFFFFFFF.
    Bytes kem = random_bytes(4 * 761);
    for (size_t at : {0, 100, 500, 760})
      for (int i = 0; i < 4; ++i) kem[4 * at + size_t(i)] = uint8_t((at % 200 ? 0x7FFFFFFFu : 0x80000000u) >> (8 * i));
    kem.resize(4 * 768, 0xFF);
    write(target, "768", kem);
  }
}

void sha512() {
  write("sha512", "abc", Bytes{0, 'a', 'b', 'c'});
  Bytes m = {0};
  append(m, random_bytes(111));
  write("sha512", "111", m);
  m = {0};
  append(m, random_bytes(112));
  write("sha512", "112", m);
  m = {1};
  append(m, random_bytes(5));
  write("sha512", "65541", m);
}

// Stream inputs: head, key, IV, counter when flagged, then calls of three
// bytes (what, 16-bit length) and the IV of a new-IV call.
void streams() {
  const char *names[] = {"chacha20", "salsa20", "salsa2012"};
  for (uint8_t cipher = 0; cipher < 3; ++cipher) {
    Bytes s = {uint8_t(cipher | 8)};
    append(s, random_bytes(40));
    append_le(s, 0xFFFFFFFFu - 3, 8);  // the counter carries into its high word
    for (auto [what, n] : std::initializer_list<std::pair<uint8_t, uint16_t>>{{0, 1000}, {2, 10}, {0x19, 10}})
      s.push_back(what), append_le(s, n, 2);
    s.push_back(3), append_le(s, 0, 2);
    append(s, random_bytes(8));
    for (auto [what, n] : std::initializer_list<std::pair<uint8_t, uint16_t>>{{4, 300}, {0x46, 1}, {0x57, 511}})
      s.push_back(what), append_le(s, n, 2);
    write("stream", names[cipher], s);
    Bytes short_key = {uint8_t(cipher | 4)};
    append(short_key, random_bytes(40));
    short_key.push_back(1), append_le(short_key, 513, 2);
    write("stream", std::string(names[cipher]) + "-128", short_key);
  }
}

// AES inputs: path, key, nonce, then calls of a 16-bit length and a flag byte.
void aes256ctr() {
  for (uint8_t path = 0; path < 3; ++path) {
    Bytes s = {path};
    append(s, random_bytes(32));
    Bytes nonce = random_bytes(16);
    if (path == 0) std::fill(nonce.begin(), nonce.end(), 0xFF);  // wraps to zero after the first block
    if (path == 1) std::fill(nonce.begin() + 8, nonce.end(), 0xFF);  // carries out of the low 64 bits
    append(s, nonce);
    for (auto [n, flags] : std::initializer_list<std::pair<uint16_t, uint8_t>>{{100, 0}, {33, 2}, {5, 1}, {0, 0}})
      append_le(s, n, 2), s.push_back(flags);
    write("aes256ctr", "path" + std::to_string(path), s);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  root = argv[1];
  mkdir(root.c_str(), 0755);
  kem_dec();
  radix("radix_4591", 1158, 1, reference::encode_761x4591);
  radix("radix_1531", 1007, 3, reference::encode_761x1531);
  ternary();
  sorts();
  sha512();
  streams();
  aes256ctr();
  seeded();
  return 0;
}
