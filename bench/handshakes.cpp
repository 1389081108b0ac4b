// Full TLS 1.3 handshakes per second on 127.0.0.1, one group at a time:
// X25519 alone, then the provider's sntrup761 and X25519-sntrup761.  A
// server thread and the client loop run in this one process (pin it to
// one core to count the CPU time of both sides), with a fresh P-256
// certificate, no session tickets and no resumption, so every handshake
// is a full one.  Rounds alternate between the groups so that noise hits
// them alike; the best round of each is printed, with its ratio to X25519.
//
//   sntrup761-handshakes [-n HANDSHAKES_PER_ROUND] [-r ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "provider_context.h"

namespace {

const char *const kGroups[] = {"X25519", "sntrup761", "X25519-sntrup761"};

// A self-signed P-256 certificate and its key on the server context.
bool set_certificate(OSSL_LIB_CTX *lib, SSL_CTX *ctx) {
  EVP_PKEY *key = EVP_PKEY_Q_keygen(lib, nullptr, "EC", "P-256");
  X509 *cert = X509_new_ex(lib, nullptr);
  bool ok = key != nullptr && cert != nullptr;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    ok = X509_set_pubkey(cert, key) == 1 && X509_sign(cert, key, EVP_sha256()) > 0 &&
         SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

SSL_CTX *context(OSSL_LIB_CTX *lib, const SSL_METHOD *method, const char *group) {
  SSL_CTX *ctx = SSL_CTX_new_ex(lib, nullptr, method);
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(ctx, 0);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  if (SSL_CTX_set1_groups_list(ctx, group) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Seconds for n full handshakes with `group`, or a negative number when one fails.
double run(OSSL_LIB_CTX *lib, const char *group, int n) {
  SSL_CTX *server_ctx = context(lib, TLS_server_method(), group), *client_ctx = context(lib, TLS_client_method(), group);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (server_ctx == nullptr || client_ctx == nullptr || !set_certificate(lib, server_ctx) ||
      bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(listener);
    SSL_CTX_free(server_ctx);
    SSL_CTX_free(client_ctx);
    return -1;
  }
  std::atomic<int> server_failures{0};
  std::thread server([&] {
    for (int i = 0; i < n; ++i) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) break;
      SSL *ssl = SSL_new(server_ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) != 1) ++server_failures;
      SSL_free(ssl);
      close(fd);
    }
  });
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
    SSL *ssl = SSL_new(client_ctx);
    SSL_set_fd(ssl, fd);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || SSL_connect(ssl) != 1) ++failures;
    SSL_free(ssl);
    close(fd);
  }
  server.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(listener);
  SSL_CTX_free(server_ctx);
  SSL_CTX_free(client_ctx);
  return failures + server_failures > 0 ? -1 : seconds;
}

}  // namespace

int main(int argc, char **argv) {
  int n = 500, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-n") == 0) n = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "-r") == 0) rounds = std::atoi(argv[i + 1]);
  }
  if (n <= 0 || rounds <= 0 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [-n HANDSHAKES_PER_ROUND] [-r ROUNDS]\n", argv[0]);
    return 2;
  }
  OSSL_LIB_CTX *lib = speed::provider_context("");
  if (lib == nullptr) {
    std::fprintf(stderr, "%s: the provider module sntrup761avx could not be loaded\n", argv[0]);
    return 1;
  }
  double best[3] = {0, 0, 0};
  for (int r = 0; r < rounds; ++r)
    for (int g = 0; g < 3; ++g) {
      const double s = run(lib, kGroups[g], n);
      if (s < 0) {
        std::fprintf(stderr, "%s: a handshake with %s failed\n", argv[0], kGroups[g]);
        return 1;
      }
      if (best[g] == 0 || s < best[g]) best[g] = s;
    }
  std::printf("full TLS 1.3 handshakes on 127.0.0.1, client and server in one process, P-256 certificate\n");
  std::printf("%-18s %14s %12s\n", "group", "handshakes/s", "vs X25519");
  for (int g = 0; g < 3; ++g)
    std::printf("%-18s %14.0f %12.3f\n", kGroups[g], n / best[g], best[0] / best[g]);
  OSSL_LIB_CTX_free(lib);
  return 0;
}
