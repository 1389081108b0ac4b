// TLS 1.3 with the provider's groups, on 127.0.0.1 with ports the kernel
// picks: OpenSSL's own s_server and s_client, a small libssl client of
// ours that reads the negotiated group, and raw peers that send a key
// share or a ciphertext of the wrong length.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "provider_fixture.h"

extern char **environ;

namespace {

using provider_test::Bytes;
using provider_test::Context;
using provider_test::drain_errors;

constexpr int kTimeoutMs = 10000;
constexpr unsigned kPlainId = 0xFE61, kHybridId = 0xFE62;

struct Group {
  const char *name;
  unsigned id;
  size_t share, ciphertext;  // client's key share, server's
};
const Group kGroups[] = {{"sntrup761", kPlainId, 1158, 1039}, {"X25519-sntrup761", kHybridId, 1190, 1071}};

// ---- processes ------------------------------------------------------------

// A child process with its standard output and error on a pipe, killed and
// reaped when it goes out of scope, and killed by the kernel if the test
// dies first.
class Process {
 public:
  Process(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return;
    std::vector<char *> argv, envp;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (char **e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Killed with the test, even when the test itself is killed or crashes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    out_ = out[0];
    in_ = in[1];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Process() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;

  bool running() const { return pid_ > 0; }

  void send(const std::string &s) { (void)!write(in_, s.data(), s.size()); }
  void close_input() {
    close(in_);
    in_ = -1;
  }

  // Reads output until it contains `what` or the time runs out.
  bool wait_for(const std::string &what, int timeout_ms = kTimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output_.find(what) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(int(left.count()))) return false;
    }
    return true;
  }

  // Waits for the process to end; its exit status, or -1 on a timeout or
  // a signal.
  int wait_exit(int timeout_ms = kTimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        while (pump(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      pump(20);
    }
  }

  const std::string &output() {
    while (pump(0)) {
    }
    return output_;
  }

 private:
  // Reads what is there; false at the end of output or when nothing came.
  bool pump(int timeout_ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  std::string output_;
};

const std::string kOpenssl = SNTRUP_OPENSSL_PROGRAM;
const std::string kModuleDir = SNTRUP_PROVIDER_DIR;

std::vector<std::string> with_provider(std::vector<std::string> args) {
  for (const char *a : {"-provider-path", kModuleDir.c_str(), "-provider", "sntrup761avx", "-provider", "default"})
    args.push_back(a);
  return args;
}

// The port s_server printed on its ACCEPT line, 0 when none came.
int accepted_port(Process &server) {
  if (!server.wait_for("ACCEPT 127.0.0.1:")) return 0;
  const std::string &out = server.output();
  const size_t at = out.find("ACCEPT 127.0.0.1:") + std::strlen("ACCEPT 127.0.0.1:");
  return std::atoi(out.c_str() + at);
}

// ---- sockets --------------------------------------------------------------

int connect_local(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{kTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool read_exact(int fd, unsigned char *p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

// One TLS record: its content type and body; type 0 when none came.
struct Record {
  int type = 0;
  Bytes body;
};

Record read_record(int fd) {
  unsigned char h[5];
  Record r;
  if (!read_exact(fd, h, 5)) return r;
  r.body.resize(size_t(h[3]) << 8 | h[4]);
  if (read_exact(fd, r.body.data(), r.body.size())) r.type = h[0];
  return r;
}

void put16(Bytes &b, size_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void put24(Bytes &b, size_t v) {
  b.push_back(uint8_t(v >> 16));
  put16(b, v & 0xFFFF);
}
void extension(Bytes &b, unsigned type, const Bytes &body) {
  put16(b, type);
  put16(b, body.size());
  b.insert(b.end(), body.begin(), body.end());
}
Bytes record(int type, const Bytes &handshake_type_and_body) {
  Bytes r{uint8_t(type), 3, type == 22 ? uint8_t(1) : uint8_t(3)};
  put16(r, handshake_type_and_body.size());
  r.insert(r.end(), handshake_type_and_body.begin(), handshake_type_and_body.end());
  return r;
}
Bytes handshake(int type, const Bytes &body) {
  Bytes h{uint8_t(type)};
  put24(h, body.size());
  h.insert(h.end(), body.begin(), body.end());
  return h;
}
// One key share entry: `group`, then `share` bytes of filler.
void key_share_entry(Bytes &b, unsigned group, size_t share) {
  put16(b, group);
  put16(b, share);
  b.insert(b.end(), share, 0x5a);
}

// A TLS 1.3 ClientHello offering `group` alone, with a key share of `share`
// bytes.
Bytes client_hello(unsigned group, size_t share) {
  Bytes body{3, 3};
  body.insert(body.end(), 32, 0x42);  // random
  body.push_back(32);
  body.insert(body.end(), 32, 0x17);  // legacy session id
  body.insert(body.end(), {0, 4, 0x13, 0x01, 0x13, 0x02, 1, 0});  // cipher suites, null compression
  Bytes ext, v{2, 3, 4}, groups, sigalgs, shares;
  extension(ext, 0x2b, v);  // supported_versions: TLS 1.3
  put16(groups, 2);
  put16(groups, group);
  extension(ext, 0x0a, groups);
  put16(sigalgs, 8);
  for (unsigned s : {0x0403u, 0x0804u, 0x0401u, 0x0807u}) put16(sigalgs, s);
  extension(ext, 0x0d, sigalgs);
  put16(shares, share + 4);
  key_share_entry(shares, group, share);
  extension(ext, 0x33, shares);
  put16(body, ext.size());
  body.insert(body.end(), ext.begin(), ext.end());
  return record(22, handshake(1, body));
}

// A ServerHello answering a ClientHello (whose session id it echoes) with
// `group` and a key share of `share` bytes.
Bytes server_hello(const Bytes &client_hello_body, unsigned group, size_t share) {
  const size_t sid_at = 4 + 2 + 32;
  const size_t sid_len = client_hello_body.size() > sid_at ? client_hello_body[sid_at] : 0;
  Bytes body{3, 3};
  body.insert(body.end(), 32, 0x24);
  body.push_back(uint8_t(sid_len));
  body.insert(body.end(), client_hello_body.begin() + sid_at + 1, client_hello_body.begin() + sid_at + 1 + sid_len);
  body.insert(body.end(), {0x13, 0x01, 0});
  Bytes ext, v{3, 4}, ks;
  extension(ext, 0x2b, v);
  key_share_entry(ks, group, share);
  extension(ext, 0x33, ks);
  put16(body, ext.size());
  body.insert(body.end(), ext.begin(), ext.end());
  return record(22, handshake(2, body));
}

// ---- our libssl client ----------------------------------------------------

struct Outcome {
  bool handshake = false;
  int group = 0;          // SSL_get_negotiated_group
  std::string group_name; // SSL_group_to_name
  std::string reply;      // what the server sent back
  std::string errors;
};

// Connects with `groups` offered, sends `message` and reads one line back.
Outcome tls_client(OSSL_LIB_CTX *lib, int port, const char *groups, const std::string &message = "hello\n") {
  Outcome o;
  SSL_CTX *ctx = SSL_CTX_new_ex(lib, nullptr, TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  const int fd = connect_local(port);
  SSL *ssl = SSL_new(ctx);
  if (fd >= 0 && SSL_set1_groups_list(ssl, groups) == 1 && SSL_set_fd(ssl, fd) == 1) {
    o.handshake = SSL_connect(ssl) == 1;
    if (o.handshake) {
      o.group = SSL_get_negotiated_group(ssl);
      const char *name = SSL_group_to_name(ssl, o.group);
      o.group_name = name != nullptr ? name : "";
      SSL_write(ssl, message.data(), int(message.size()));
      char buf[256];
      int n;
      while (o.reply.find('\n') == std::string::npos && (n = SSL_read(ssl, buf, sizeof buf)) > 0) o.reply.append(buf, size_t(n));
      SSL_shutdown(ssl);
    }
  }
  o.errors = drain_errors();
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  if (fd >= 0) close(fd);
  return o;
}

// ---- the suite ------------------------------------------------------------

class ProviderTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/sntrup761avx-tls-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    Process req({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
                 "/CN=localhost", "-days", "2", "-keyout", dir_ + "/key.pem", "-out", dir_ + "/cert.pem"});
    ASSERT_EQ(req.wait_exit(), 0) << req.output();
  }
  static void TearDownTestSuite() {
    for (const char *f : {"/key.pem", "/cert.pem", "/openssl.cnf"}) unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  void SetUp() override { ASSERT_TRUE(ctx_.loaded()) << drain_errors(); }

  // s_server answering every line with its reverse (-rev), TLS 1.3 only.
  static std::vector<std::string> server_args(const char *groups) {
    std::vector<std::string> a{kOpenssl, "s_server", "-accept", "127.0.0.1:0", "-tls1_3", "-rev",
                               "-cert", dir_ + "/cert.pem", "-key", dir_ + "/key.pem"};
    if (groups != nullptr) {
      a.push_back("-groups");
      a.push_back(groups);
    }
    return a;
  }

  static std::string dir_;
  Context ctx_;
};
std::string ProviderTls::dir_;

TEST_F(ProviderTls, EachGroupNegotiatedWithTheTools) {
  for (const Group &g : kGroups) {
    SCOPED_TRACE(g.name);
    Process server(with_provider(server_args(g.name)));
    const int port = accepted_port(server);
    ASSERT_GT(port, 0) << server.output();

    // OpenSSL's own client: the handshake completes and the line comes back reversed.
    Process client(with_provider({kOpenssl, "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-tls1_3",
                                  "-groups", g.name, "-brief"}));
    client.send("hello\n");
    EXPECT_TRUE(client.wait_for("olleh")) << client.output();
    client.close_input();
    EXPECT_EQ(client.wait_exit(), 0) << client.output();
    EXPECT_TRUE(server.wait_for(std::string("Supported groups: ") + g.name)) << server.output();

    // Ours: the same, and the group libssl negotiated.
    const Outcome o = tls_client(ctx_.lib(), port, g.name);
    ASSERT_TRUE(o.handshake) << o.errors;
    EXPECT_EQ(o.reply, "olleh\n");
    EXPECT_EQ(unsigned(o.group) & 0xFFFF, g.id);
    EXPECT_EQ(o.group_name, g.name);
  }
}

TEST_F(ProviderTls, ServerPrefersTheHybridAmongSeveralGroups) {
  Process server(with_provider(server_args("X25519-sntrup761:sntrup761:X25519")));
  const int port = accepted_port(server);
  ASSERT_GT(port, 0) << server.output();
  const Outcome o = tls_client(ctx_.lib(), port, "X25519-sntrup761:sntrup761:X25519");
  ASSERT_TRUE(o.handshake) << o.errors;
  EXPECT_EQ(o.group_name, "X25519-sntrup761");
  // A client that offers X25519 alone still gets it.
  const Outcome classic = tls_client(ctx_.lib(), port, "X25519");
  ASSERT_TRUE(classic.handshake) << classic.errors;
  EXPECT_EQ(classic.group, NID_X25519);
}

TEST_F(ProviderTls, CodePointsFollowTheConfiguration) {
  const std::string section = "sntrup761_group_id = 0xfe70\nx25519_sntrup761_group_id = 65137\n";
  Context configured(section);
  ASSERT_TRUE(configured.loaded()) << drain_errors();
  // The server reads the same section from its configuration file.
  const std::string cnf = dir_ + "/openssl.cnf";
  FILE *f = std::fopen(cnf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f,
               "openssl_conf = init_sect\n[init_sect]\nproviders = provider_sect\n[provider_sect]\n"
               "sntrup761avx = sntrup_sect\ndefault = default_sect\n[default_sect]\nactivate = 1\n"
               "[sntrup_sect]\nmodule = %s\nactivate = 1\n%s",
               SNTRUP_PROVIDER_MODULE, section.c_str());
  std::fclose(f);
  for (const auto &[name, id] : {std::pair{"sntrup761", 0xFE70u}, std::pair{"X25519-sntrup761", 65137u}}) {
    SCOPED_TRACE(name);
    Process server(server_args(name), {"OPENSSL_CONF=" + cnf});
    const int port = accepted_port(server);
    ASSERT_GT(port, 0) << server.output();
    const Outcome o = tls_client(configured.lib(), port, name);
    ASSERT_TRUE(o.handshake) << o.errors << server.output();
    EXPECT_EQ(unsigned(o.group) & 0xFFFF, id);
    // A client on the default code points finds no common group.
    EXPECT_FALSE(tls_client(ctx_.lib(), port, name).handshake);
  }
}

TEST_F(ProviderTls, ClientOfferingOnlyTheseGroupsFailsCleanlyWithoutTheProvider) {
  Process server(server_args(nullptr));
  const int port = accepted_port(server);
  ASSERT_GT(port, 0) << server.output();
  const Outcome o = tls_client(ctx_.lib(), port, "sntrup761:X25519-sntrup761");
  EXPECT_FALSE(o.handshake);
  EXPECT_NE(o.errors.find("handshake failure"), std::string::npos) << o.errors;
  Process client(with_provider({kOpenssl, "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-tls1_3",
                                "-groups", "sntrup761"}));
  client.close_input();
  EXPECT_EQ(client.wait_exit(), 1) << client.output();  // an error exit, not a signal
  EXPECT_NE(client.output().find("handshake failure"), std::string::npos) << client.output();
  // The server is still there for a client it can serve.
  EXPECT_TRUE(tls_client(ctx_.lib(), port, "X25519").handshake);
}

TEST_F(ProviderTls, WrongLengthKeyShareGetsAnAlertAndTheServerServesTheNextClient) {
  for (const Group &g : kGroups) {
    SCOPED_TRACE(g.name);
    Process server(with_provider(server_args(g.name)));
    const int port = accepted_port(server);
    ASSERT_GT(port, 0) << server.output();
    // The right length first: the same hand-made hello gets a ServerHello.
    for (size_t share : {g.share, g.share - 1, g.share + 1, size_t{32}}) {
      SCOPED_TRACE(share);
      const int fd = connect_local(port);
      ASSERT_GE(fd, 0);
      const Bytes hello = client_hello(g.id, share);
      ASSERT_EQ(write(fd, hello.data(), hello.size()), ssize_t(hello.size()));
      const Record r = read_record(fd);
      close(fd);
      if (share == g.share) {
        EXPECT_EQ(r.type, 22);  // handshake: the server's hello
        continue;
      }
      EXPECT_EQ(r.type, 21);  // alert
      ASSERT_EQ(r.body.size(), 2u);
      EXPECT_EQ(r.body[0], 2);  // fatal
      const Outcome o = tls_client(ctx_.lib(), port, g.name);
      EXPECT_TRUE(o.handshake) << o.errors;
      EXPECT_EQ(o.reply, "olleh\n");
    }
  }
}

TEST_F(ProviderTls, WrongLengthCiphertextGetsAnAlertFromTheClient) {
  for (const Group &g : kGroups) {
    // The right length first: the client accepts the hello and says nothing
    // while it waits for the rest of the server's flight.
    for (size_t ct : {g.ciphertext, g.ciphertext - 1, g.ciphertext + 1, size_t{32}}) {
      SCOPED_TRACE(std::string(g.name) + " " + std::to_string(ct));
      const int listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof a;
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
      ASSERT_EQ(listen(listener, 1), 0);
      ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
      Record answer;
      std::thread raw_server([&] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) != 1) return;
        const int fd = accept(listener, nullptr, nullptr);
        timeval tv{2, 0};  // an alert comes at once
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const Record hello = read_record(fd);
        if (hello.type == 22) {
          const Bytes reply = server_hello(hello.body, g.id, ct);
          if (write(fd, reply.data(), reply.size()) == ssize_t(reply.size())) answer = read_record(fd);
        }
        close(fd);
      });
      const Outcome o = tls_client(ctx_.lib(), ntohs(a.sin_port), g.name);
      raw_server.join();
      close(listener);
      EXPECT_FALSE(o.handshake);
      if (ct == g.ciphertext) {
        EXPECT_EQ(answer.type, 0) << o.errors;
        continue;
      }
      EXPECT_EQ(answer.type, 21) << o.errors;  // the client's alert
      ASSERT_EQ(answer.body.size(), 2u);
      EXPECT_EQ(answer.body[0], 2);
    }
  }
}

}  // namespace
