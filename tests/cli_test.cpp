// The command-line tool, run as a separate process: key exchanges through
// files and pipes, against the library and the scalar model; every kind of
// bad input and destination, each one line on standard error, status 1 (2
// for the command line) and the directory left as it was; modes of the
// created files; no partial file after a write fails half way (a file-size
// limit, a full device: both work as root, where permission bits do not);
// --force; and the processor gate of the programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/kem.h"
#include "sntrup761.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out, err;
};

struct Options {
  std::string input;           // standard input
  std::string stdout_path;     // standard output to this file instead of a pipe
  int stdout_fd = -1;          // or to this descriptor
  long long file_size_limit = -1;
  std::vector<std::string> env;  // NAME=value, added
  std::string cwd;
};

std::string read_fd(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

Outcome run(const std::string &program, const std::vector<std::string> &args, const Options &o = {}) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (o.stdout_fd >= 0) {
      dup2(o.stdout_fd, 1);
    } else if (!o.stdout_path.empty()) {
      int fd = open(o.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
    } else {
      dup2(out[1], 1);
    }
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    umask(022);
    if (o.file_size_limit >= 0) {
      rlimit r{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    for (const auto &e : o.env) putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Inputs are a few kilobytes at most: they fit the pipe before the tool reads.
  signal(SIGPIPE, SIG_IGN);
  if (!o.input.empty() && write(in[1], o.input.data(), o.input.size()) != ssize_t(o.input.size())) ADD_FAILURE();
  close(in[1]);
  Outcome r;
  r.out = read_fd(out[0]);
  r.err = read_fd(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Outcome cli(const std::vector<std::string> &args, const Options &o = {}) { return run(SNTRUP_CLI, args, o); }

std::string contents(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void put(const fs::path &p, const std::string &data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

unsigned mode_of(const fs::path &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
}

// Every entry of a directory: its kind, mode and contents (or link target).
std::map<std::string, std::string> snapshot(const fs::path &dir) {
  std::map<std::string, std::string> m;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (e.is_symlink())
      m[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      m[name] = "dir";
    else
      m[name] = std::to_string(mode_of(e.path())) + " " + contents(e.path());
  }
  return m;
}

int lines(const std::string &s) { return int(std::count(s.begin(), s.end(), '\n')); }

template <size_t N>
std::string str(const std::array<uint8_t, N> &a) {
  return std::string(a.begin(), a.end());
}

struct ModelKeys {
  reference::PublicKey pk;
  reference::SecretKey sk;
};

const ModelKeys &model_keys() {
  static const ModelKeys keys = [] {
    ModelKeys k;
    std::mt19937_64 g(761);
    reference::keypair(k.pk, k.sk, [&](uint8_t *b, size_t n) {
      for (size_t i = 0; i < n; ++i) b[i] = uint8_t(g());
    });
    return k;
  }();
  return keys;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sntrup761-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    put(dir / "pk", str(model_keys().pk));
    put(dir / "sk", str(model_keys().sk));
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string at(const char *name) const { return (dir / name).string(); }

  // A failing run: status, one line on standard error naming what it names,
  // nothing on standard output, and the directory exactly as it was.
  void expect_refused(const std::vector<std::string> &args, int status, const std::vector<std::string> &named,
                      const Options &o = {}) {
    const auto before = snapshot(dir);
    const Outcome r = cli(args, o);
    std::string shown;
    for (const auto &a : args) shown += a + " ";
    EXPECT_EQ(r.status, status) << shown << "\n" << r.err;
    EXPECT_EQ(lines(r.err), 1) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("sntrup761: ", 0), 0u) << r.err;
    for (const auto &n : named) EXPECT_NE(r.err.find(n), std::string::npos) << shown << ": '" << n << "' in " << r.err;
    EXPECT_TRUE(r.out.empty()) << shown;
    EXPECT_EQ(snapshot(dir), before) << shown;
  }

  fs::path dir;
};

TEST_F(Cli, KeyExchangeThroughFiles) {
  const Outcome e = cli({"enc", at("pk"), at("ct"), at("k1")});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(e.out.empty() && e.err.empty());
  // Relative names, from the directory itself.
  Options here;
  here.cwd = dir;
  const Outcome d = cli({"dec", "ct", "sk", "k2"}, here);
  ASSERT_EQ(d.status, 0) << d.err;

  const std::string ct = contents(dir / "ct"), k1 = contents(dir / "k1");
  ASSERT_EQ(ct.size(), size_t(SNTRUP761_CIPHERTEXTBYTES));
  ASSERT_EQ(k1.size(), size_t(SNTRUP761_BYTES));
  EXPECT_EQ(contents(dir / "k2"), k1);
  // The model decapsulates the tool's ciphertext to the same key.
  reference::Ciphertext c;
  std::memcpy(c.data(), ct.data(), c.size());
  reference::SessionKey k;
  reference::dec(k, c, model_keys().sk);
  EXPECT_EQ(str(k), k1);

  EXPECT_EQ(mode_of(dir / "ct"), 0644u);  // 0666 less the umask 022
  EXPECT_EQ(mode_of(dir / "k1"), 0600u);
  EXPECT_EQ(mode_of(dir / "k2"), 0600u);
  // Nothing else: no temporary file is left behind.
  EXPECT_EQ(snapshot(dir).size(), 5u);
}

TEST_F(Cli, KeyExchangeThroughPipes) {
  Options o;
  o.input = str(model_keys().pk);
  const Outcome e = cli({"enc", "-", "-", at("k1")}, o);
  ASSERT_EQ(e.status, 0) << e.err;
  ASSERT_EQ(e.out.size(), size_t(SNTRUP761_CIPHERTEXTBYTES));
  o.input = e.out;
  const Outcome d = cli({"dec", "-", at("sk"), "-"}, o);
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, contents(dir / "k1"));
  // The secret key from standard input, the session key into a file.
  o.input = str(model_keys().sk);
  put(dir / "ct", e.out);
  ASSERT_EQ(cli({"dec", at("ct"), "-", at("k2")}, o).status, 0);
  EXPECT_EQ(contents(dir / "k2"), d.out);
  // And as a shell pipeline.
  const std::string cmd = std::string(SNTRUP_CLI) + " enc - - " + at("k3") + " < " + at("pk") + " | " + SNTRUP_CLI +
                          " dec - " + at("sk") + " " + at("k4");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(contents(dir / "k3"), contents(dir / "k4"));
}

TEST_F(Cli, BadInputsAreRefused) {
  const std::string pk = str(model_keys().pk), sk = str(model_keys().sk);
  put(dir / "ct", std::string(SNTRUP761_CIPHERTEXTBYTES, '\x11'));
  put(dir / "empty", "");
  put(dir / "pk_short", pk.substr(0, pk.size() - 1));
  put(dir / "pk_long", pk + "x");
  put(dir / "ct_short", std::string(SNTRUP761_CIPHERTEXTBYTES - 1, '\x11'));
  put(dir / "ct_long", std::string(SNTRUP761_CIPHERTEXTBYTES + 1, '\x11'));
  put(dir / "sk_short", sk.substr(0, 100));
  put(dir / "sk_long", sk + std::string(4000, 'y'));
  fs::create_directory(dir / "subdir");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;
  } cases[] = {
      {{"enc", at("missing"), at("c"), at("k")}, {at("missing"), "No such file"}},
      {{"enc", at("empty"), at("c"), at("k")}, {at("empty"), "empty"}},
      {{"enc", at("pk_short"), at("c"), at("k")}, {at("pk_short"), "too short", "1157", "1158"}},
      {{"enc", at("pk_long"), at("c"), at("k")}, {at("pk_long"), "too long", "1158"}},
      {{"enc", at("subdir"), at("c"), at("k")}, {at("subdir"), "directory"}},
      {{"dec", at("ct_short"), at("sk"), at("k")}, {at("ct_short"), "too short", "ciphertext"}},
      {{"dec", at("ct_long"), at("sk"), at("k")}, {at("ct_long"), "too long", "ciphertext"}},
      {{"dec", at("ct"), at("sk_short"), at("k")}, {at("sk_short"), "too short", "secret key"}},
      {{"dec", at("ct"), at("sk_long"), at("k")}, {at("sk_long"), "too long", "secret key"}},
      {{"dec", at("ct"), at("empty"), at("k")}, {at("empty"), "empty"}},
      {{"dec", at("ct"), at("missing"), at("k")}, {at("missing"), "No such file"}},
  };
  for (const auto &c : cases) expect_refused(c.args, 1, c.named);

  // Standard input: empty, short, long.
  Options o;
  expect_refused({"enc", "-", at("c"), at("k")}, 1, {"standard input", "empty"}, o);
  o.input = pk.substr(0, 10);
  expect_refused({"enc", "-", at("c"), at("k")}, 1, {"standard input", "too short"}, o);
  o.input = sk + sk;
  expect_refused({"dec", at("ct"), "-", at("k")}, 1, {"standard input", "too long"}, o);

  if (geteuid() != 0) {  // root reads anything
    put(dir / "unreadable", pk);
    fs::permissions(dir / "unreadable", fs::perms::none);
    expect_refused({"enc", at("unreadable"), at("c"), at("k")}, 1, {at("unreadable"), "Permission denied"});
  }
}

TEST_F(Cli, DestinationsAreNeverOverwrittenWithoutForce) {
  put(dir / "ct", "old ciphertext");
  put(dir / "k", "old key");
  fs::create_directory(dir / "subdir");
  put(dir / "target", "the link's target");
  fs::create_symlink(dir / "target", dir / "link");
  put(dir / "plain", "a file");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;
  } cases[] = {
      // One output exists: neither is written.
      {{"enc", at("pk"), at("ct"), at("new")}, {at("ct"), "exists", "--force"}},
      {{"enc", at("pk"), at("new"), at("k")}, {at("k"), "exists"}},
      {{"dec", at("ct"), at("sk"), at("k")}, {at("k"), "exists"}},
      // Not regular files: never replaced, not even with --force.
      {{"enc", "--force", at("pk"), at("subdir"), at("new")}, {at("subdir"), "not a regular file"}},
      {{"enc", "--force", at("pk"), at("link"), at("new")}, {at("link"), "not a regular file"}},
      {{"enc", "--force", at("pk"), "/dev/full", at("new")}, {"/dev/full", "not a regular file"}},
      // Destinations that cannot be created.
      {{"enc", at("pk"), at("nodir/ct"), at("new")}, {at("nodir/ct"), "No such file"}},
      {{"enc", at("pk"), at("plain/ct"), at("new")}, {at("plain/ct"), "Not a directory"}},
      {{"enc", at("pk"), at("new"), at("subdir/")}, {at("subdir/")}},
  };
  for (const auto &c : cases) expect_refused(c.args, 1, c.named);
  EXPECT_EQ(contents(dir / "target"), "the link's target");
}

TEST_F(Cli, ForceReplacesRegularFilesWithFreshModes) {
  put(dir / "ct", "old ciphertext");
  put(dir / "k", "old key");
  fs::permissions(dir / "k", fs::perms(0644));
  const Outcome r = cli({"enc", at("pk"), at("ct"), at("k"), "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(contents(dir / "ct").size(), size_t(SNTRUP761_CIPHERTEXTBYTES));
  EXPECT_EQ(contents(dir / "k").size(), size_t(SNTRUP761_BYTES));
  EXPECT_EQ(mode_of(dir / "k"), 0600u) << "a replaced session key is created anew with 0600";
  ASSERT_EQ(cli({"dec", "-f", at("ct"), at("sk"), at("k")}).status, 0);
  // -- ends the options: a file may be called --force.
  Options here;
  here.cwd = dir;
  ASSERT_EQ(cli({"dec", "--", at("ct"), at("sk"), "--force"}, here).status, 0);
  EXPECT_EQ(contents(dir / "--force"), contents(dir / "k"));
}

TEST_F(Cli, FailedWritesLeaveNoPartialFile) {
  // Standard output on a full device: the file outputs are not put in place.
  Options full;
  full.stdout_path = "/dev/full";
  expect_refused({"enc", at("pk"), at("ct"), "-"}, 1, {"standard output", "No space left"}, full);
  expect_refused({"enc", at("pk"), "-", at("k")}, 1, {"standard output", "No space left"}, full);

  // A file-size limit below a ciphertext: the write fails half way.
  Options limited;
  limited.file_size_limit = 1000;
  expect_refused({"enc", at("pk"), at("ct"), at("k")}, 1, {at("ct"), "File too large"}, limited);
  // ... also when it would replace a file: the old one stays whole.
  put(dir / "ct", "old ciphertext");
  put(dir / "k", "old key");
  expect_refused({"enc", "--force", at("pk"), at("ct"), at("k")}, 1, {at("ct"), "File too large"}, limited);
  // A limit that lets the ciphertext through and stops the secret key of a
  // key pair cannot be set (the key is larger); the session key is smaller
  // than both, so the ciphertext-first case above covers the order.
}

TEST_F(Cli, SecretsAreNotWrittenToATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  put(dir / "ct", std::string(SNTRUP761_CIPHERTEXTBYTES, '\x22'));
  Options o;
  o.stdout_fd = terminal;
  expect_refused({"dec", at("ct"), at("sk"), "-"}, 1, {"terminal", "session key"}, o);
  expect_refused({"enc", at("pk"), at("c"), "-"}, 1, {"terminal", "session key"}, o);
  close(terminal);
  close(master);
}

TEST_F(Cli, CommandLineErrorsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;
  } cases[] = {
      {{}, {"no command"}},
      {{"encrypt", "a", "b", "c"}, {"unknown command", "encrypt"}},
      {{"--frobnicate"}, {"unknown option", "--frobnicate"}},
      {{"enc", "--frobnicate", at("pk"), at("c"), at("k")}, {"unknown option", "--frobnicate"}},
      {{"enc", at("pk"), at("c")}, {"enc takes 3"}},
      {{"dec", at("c"), at("sk"), at("k"), at("extra")}, {"too many", at("extra")}},
      {{"enc", at("pk"), "-", "-"}, {"standard output"}},
      {{"dec", "-", "-", at("k")}, {"standard input"}},
      {{"enc", at("pk"), at("same"), at("same")}, {at("same"), "two outputs"}},
  };
  for (const auto &c : cases) expect_refused(c.args, 2, c.named);
}

TEST_F(Cli, HelpAndVersion) {
  for (const char *help : {"--help", "-h"}) {
    const Outcome r = cli({help});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage:"), std::string::npos);
    EXPECT_NE(r.out.find("enc [--force] PUBLIC CIPHERTEXT KEY"), std::string::npos);
    EXPECT_NE(r.out.find("dec [--force] CIPHERTEXT SECRET KEY"), std::string::npos);
    EXPECT_EQ(r.out.find("keypair [--force]") != std::string::npos, bool(SNTRUP_HAVE_KEYPAIR));
    EXPECT_TRUE(r.err.empty());
  }
  const Outcome v = cli({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "sntrup761 (sntrup761avx) " SNTRUP761AVX_VERSION "\n");
  EXPECT_EQ(run(SNTRUP_SPEED, {"--version"}).out, "sntrup761-speed (sntrup761avx) " SNTRUP761AVX_VERSION "\n");
}

TEST_F(Cli, KeyPairs) {
#if SNTRUP_HAVE_KEYPAIR
  const Outcome r = cli({"keypair", at("pk2"), at("sk2")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(contents(dir / "pk2").size(), size_t(SNTRUP761_PUBLICKEYBYTES));
  EXPECT_EQ(contents(dir / "sk2").size(), size_t(SNTRUP761_SECRETKEYBYTES));
  EXPECT_EQ(mode_of(dir / "pk2"), 0644u);
  EXPECT_EQ(mode_of(dir / "sk2"), 0600u);
  ASSERT_EQ(cli({"enc", at("pk2"), at("ct"), at("k1")}).status, 0);
  ASSERT_EQ(cli({"dec", at("ct"), at("sk2"), at("k2")}).status, 0);
  EXPECT_EQ(contents(dir / "k1"), contents(dir / "k2"));
  // The public key on standard output; a second pair is a different one.
  const Outcome p = cli({"keypair", "-", at("sk3")});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out.size(), size_t(SNTRUP761_PUBLICKEYBYTES));
  EXPECT_NE(p.out, contents(dir / "pk2"));
  // The secret key is not written to an existing file, nor partly to a limited one.
  expect_refused({"keypair", at("pk3"), at("sk2")}, 1, {at("sk2"), "exists"});
  Options limited;
  limited.file_size_limit = SNTRUP761_PUBLICKEYBYTES + 10;
  expect_refused({"keypair", at("pk3"), at("sk4")}, 1, {at("sk4"), "File too large"}, limited);
  Options full;
  full.stdout_path = "/dev/full";
  expect_refused({"keypair", "-", at("sk4")}, 1, {"standard output"}, full);
#else
  expect_refused({"keypair", at("pk2"), at("sk2")}, 1, {"key generation is not built"});
#endif
}

TEST_F(Cli, ProgramsRefuseAProcessorThatLacksAFeature) {
  struct Program {
    const char *path;
    std::vector<std::string> args;
  } programs[] = {
      {SNTRUP_CLI_CPU_SEAM, {"enc", at("pk"), at("ct"), at("k")}},
      {SNTRUP_SPEED_CPU_SEAM, {"--quick", "nothing-matches-this"}},
  };
  for (const auto &p : programs) {
    Options o;
    o.env = {"SNTRUP_TEST_CPU_MISSING=AVX2"};
    const auto before = snapshot(dir);
    const Outcome r = run(p.path, p.args, o);
    EXPECT_EQ(r.status, 1) << p.path;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("AVX2 is missing"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << p.path;
    EXPECT_EQ(snapshot(dir), before);
    // Without the forced answer the test builds run.
    EXPECT_EQ(run(p.path, p.args).status, 0) << p.path;
    fs::remove(dir / "ct");
    fs::remove(dir / "k");
  }
  // The installed build has no such seam: the variable changes nothing.
  Options o;
  o.env = {"SNTRUP_TEST_CPU_MISSING=AVX2"};
  EXPECT_EQ(cli({"enc", at("pk"), at("ct"), at("k")}, o).status, 0);
}

}  // namespace
