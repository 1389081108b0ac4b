/* sntrup761: key generation, encapsulation and decapsulation on files.

     sntrup761 keypair [--force] PUBLIC SECRET
     sntrup761 enc [--force] PUBLIC CIPHERTEXT KEY
     sntrup761 dec [--force] CIPHERTEXT SECRET KEY

   Files hold the raw bytes of their documented sizes; "-" is standard input
   or standard output.  Every file is written to a temporary file in the
   destination's directory, flushed to the disk and renamed into place, so a
   destination is either complete or untouched; an existing destination is
   only replaced with --force, and only when it is a regular file.  Secret
   keys and session keys are created with mode 0600, public keys and
   ciphertexts with 0666 less the umask.  Any fault gives one line on
   standard error and status 1 (2 for a wrong command line), and leaves every
   existing file as it was.  Secrets are wiped from memory before the
   program ends. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sntrup761.h"

#ifndef SNTRUP761AVX_VERSION
#error "SNTRUP761AVX_VERSION must give the library's version"
#endif
#ifndef SNTRUP_HAVE_KEYPAIR
#define SNTRUP_HAVE_KEYPAIR 0
#endif

#define PROGRAM "sntrup761"
#define EXIT_USAGE 2

/* The largest input: a secret key, and one byte more to see that it is too long. */
#define LONGEST_INPUT (SNTRUP761_SECRETKEYBYTES + 1)
#define MAX_OUTPUTS 2

static void usage_text(FILE *f) {
  fprintf(f,
          "Usage:\n"
#if SNTRUP_HAVE_KEYPAIR
          "  " PROGRAM " keypair [--force] PUBLIC SECRET\n"
#endif
          "  " PROGRAM " enc [--force] PUBLIC CIPHERTEXT KEY\n"
          "  " PROGRAM " dec [--force] CIPHERTEXT SECRET KEY\n"
          "  " PROGRAM " --help | --version\n"
          "\n"
          "The post-quantum KEM sntrup761 on files of raw bytes:\n"
#if SNTRUP_HAVE_KEYPAIR
          "  keypair  writes a new public key (%d bytes) and secret key (%d bytes)\n"
#endif
          "  enc      reads a public key, writes a ciphertext (%d bytes) and the session key (%d bytes)\n"
          "  dec      reads a ciphertext and the secret key, writes the session key\n"
          "\n"
          "\"-\" reads standard input or writes standard output (one input and one output\n"
          "at most; secrets are not written to a terminal).  Files are written whole or not\n"
          "at all: to a temporary file beside the destination, then renamed into place.\n"
          "Secret keys and session keys get mode 0600.  An existing file is replaced only\n"
          "with --force (-f), and only if it is a regular file.\n"
          "\n"
          "Exit status: 0 on success, 1 on a failure, 2 on a wrong command line.\n",
#if SNTRUP_HAVE_KEYPAIR
          SNTRUP761_PUBLICKEYBYTES, SNTRUP761_SECRETKEYBYTES,
#endif
          SNTRUP761_CIPHERTEXTBYTES, SNTRUP761_BYTES);
}

/* One line on standard error. */
static void complain(const char *format, ...) {
  va_list ap;
  char line[PATH_MAX + 512];
  int n = snprintf(line, sizeof line, PROGRAM ": ");
  va_start(ap, format);
  vsnprintf(line + n, sizeof line - (size_t)n, format, ap);
  va_end(ap);
  fprintf(stderr, "%s\n", line);
}

static void usage_error(const char *format, ...) {
  va_list ap;
  char line[PATH_MAX + 256];
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  complain("%s (see " PROGRAM " --help)", line);
  exit(EXIT_USAGE);
}

static int is_stdio(const char *path) { return strcmp(path, "-") == 0; }

/* ---- Secrets: every buffer that held one is wiped before exit. ---- */

static unsigned char public_key[SNTRUP761_PUBLICKEYBYTES];
static unsigned char secret_key[SNTRUP761_SECRETKEYBYTES];
static unsigned char ciphertext[SNTRUP761_CIPHERTEXTBYTES];
static unsigned char session_key[SNTRUP761_BYTES];
static unsigned char input_buffer[LONGEST_INPUT];

/* The library's functions leave their intermediate values on the stack
   below the caller (the deepest, key generation, uses about 60 KB): a call
   that clears a larger region below the caller's frame overwrites them. */
#define STACK_SCRUB_BYTES (256 * 1024)

__attribute__((noinline)) static void scrub_stack(void) {
  unsigned char region[STACK_SCRUB_BYTES];
  explicit_bzero(region, sizeof region);
  __asm__ volatile("" : : "r"(region) : "memory");
}

static void wipe_secrets(void) {
  explicit_bzero(secret_key, sizeof secret_key);
  explicit_bzero(session_key, sizeof session_key);
  explicit_bzero(input_buffer, sizeof input_buffer);
  scrub_stack();
}

/* ---- Outputs and their temporary files. ---- */

struct output {
  const char *path; /* as given, or "-" */
  const char *what; /* "secret key", ... */
  int secret;
  const unsigned char *data;
  size_t length;
  int existed;      /* a regular file was there (replaced with --force) */
  int committed;    /* renamed into place */
};

/* The temporary files not yet renamed into place, for the cleanup on a
   failure or a signal.  Written with the signals blocked. */
static char temporary[MAX_OUTPUTS][PATH_MAX];
static volatile sig_atomic_t temporary_live[MAX_OUTPUTS];

static void remove_temporaries(void) {
  for (int i = 0; i < MAX_OUTPUTS; ++i)
    if (temporary_live[i]) {
      unlink(temporary[i]);
      temporary_live[i] = 0;
    }
}

static void on_signal(int sig) {
  remove_temporaries();
  explicit_bzero(secret_key, sizeof secret_key);
  explicit_bzero(session_key, sizeof session_key);
  explicit_bzero(input_buffer, sizeof input_buffer);
  signal(sig, SIG_DFL);
  raise(sig);
}

static void install_signal_handlers(void) {
  const int fatal[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigfillset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof fatal / sizeof fatal[0]; ++i) sigaction(fatal[i], &sa, NULL);
  /* A closed pipe on standard output is a write error, reported as such. */
  signal(SIGPIPE, SIG_IGN);
  /* A file-size limit is a write error too (EFBIG), not a silent death. */
  signal(SIGXFSZ, SIG_IGN);
}

static void block_signals(sigset_t *saved) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, saved);
}

static void restore_signals(const sigset_t *saved) { sigprocmask(SIG_SETMASK, saved, NULL); }

/* Ends the program after a failure: no temporary file stays, no output of
   this run that was already renamed into place stays unless it replaced a
   file (which cannot be brought back), and no secret stays in memory. */
static struct output *all_outputs;
static int output_count;

static void fail(void) {
  remove_temporaries();
  for (int i = 0; i < output_count; ++i)
    if (all_outputs[i].committed && !all_outputs[i].existed) unlink(all_outputs[i].path);
  wipe_secrets();
  exit(EXIT_FAILURE);
}

/* Directory part and file part of path: "dir/name" -> "dir", "name"; "name" -> ".", "name". */
static int split_path(const char *path, char *dir, size_t dir_size, const char **base) {
  const char *slash = strrchr(path, '/');
  if (!slash) {
    snprintf(dir, dir_size, ".");
    *base = path;
  } else {
    size_t n = (size_t)(slash - path);
    if (n == 0) n = 1; /* "/name": the root */
    if (n >= dir_size) return -1;
    memcpy(dir, path, n);
    dir[n] = 0;
    *base = slash + 1;
  }
  return **base ? 0 : -1;
}

/* Before any work: the destination is free, or a regular file and --force given. */
static void check_destination(struct output *o, int force) {
  if (is_stdio(o->path)) {
    if (o->secret && isatty(STDOUT_FILENO)) {
      complain("standard output: is a terminal; not writing the %s there", o->what);
      fail();
    }
    return;
  }
  char dir[PATH_MAX];
  const char *base;
  if (split_path(o->path, dir, sizeof dir, &base) != 0) {
    complain("%s: not a file name for the %s", o->path, o->what);
    fail();
  }
  struct stat st;
  if (lstat(o->path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      complain("%s: exists and is not a regular file; not replaced", o->path);
      fail();
    }
    if (!force) {
      complain("%s: exists; not overwritten (--force replaces it)", o->path);
      fail();
    }
    o->existed = 1;
  } else if (errno != ENOENT) {
    complain("%s: %s", o->path, strerror(errno));
    fail();
  }
}

/* Every destination of a command, before any work. */
static void check_destinations(struct output *outputs, int count, int force) {
  all_outputs = outputs;
  output_count = count;
  for (int i = 0; i < count; ++i) check_destination(&outputs[i], force);
}

/* Writes all of data to fd; 0, or -1 with errno set. */
static int write_all(int fd, const unsigned char *data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    data += n;
    length -= (size_t)n;
  }
  return 0;
}

/* The output's bytes into a new temporary file beside the destination, with
   the output's mode, flushed to the disk. */
static void write_temporary(struct output *o, int slot, mode_t public_mode) {
  char dir[PATH_MAX];
  const char *base;
  split_path(o->path, dir, sizeof dir, &base);
  sigset_t saved;
  block_signals(&saved);
  int n = snprintf(temporary[slot], PATH_MAX, "%s/.%s.XXXXXX", dir, base);
  if (n < 0 || n >= PATH_MAX) {
    restore_signals(&saved);
    complain("%s: file name too long", o->path);
    fail();
  }
  int fd = mkostemp(temporary[slot], O_CLOEXEC);
  if (fd >= 0) temporary_live[slot] = 1;
  restore_signals(&saved);
  if (fd < 0) {
    complain("%s: cannot create a file in %s: %s", o->path, dir, strerror(errno));
    fail();
  }
  const mode_t mode = o->secret ? (S_IRUSR | S_IWUSR) : public_mode;
  if (fchmod(fd, mode) != 0 || write_all(fd, o->data, o->length) != 0 || fsync(fd) != 0) {
    const int e = errno;
    close(fd);
    complain("%s: cannot write the %s: %s", o->path, o->what, strerror(e));
    fail();
  }
  if (close(fd) != 0) {
    complain("%s: cannot write the %s: %s", o->path, o->what, strerror(errno));
    fail();
  }
}

/* Renames the temporary file into place: over the old file with --force,
   otherwise only if the name is still free. */
static void commit(struct output *o, int slot, int force) {
  int r;
  if (force) {
    r = rename(temporary[slot], o->path);
  } else {
    r = renameat2(AT_FDCWD, temporary[slot], AT_FDCWD, o->path, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      /* A file system without the no-replace rename: a hard link fails on an existing name too. */
      r = link(temporary[slot], o->path);
      if (r == 0) unlink(temporary[slot]);
    }
  }
  if (r != 0) {
    if (errno == EEXIST)
      complain("%s: exists; not overwritten (--force replaces it)", o->path);
    else
      complain("%s: cannot put the %s in place: %s", o->path, o->what, strerror(errno));
    fail();
  }
  temporary_live[slot] = 0;
  o->committed = 1;
}

/* The directory entry of a renamed file reaches the disk too. */
static void sync_directory(const struct output *o) {
  char dir[PATH_MAX];
  const char *base;
  split_path(o->path, dir, sizeof dir, &base);
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    complain("%s: cannot flush the directory %s: %s", o->path, dir, strerror(errno));
    close(fd);
    wipe_secrets();
    exit(EXIT_FAILURE);
  }
  close(fd);
}

/* Every output, or none: checks, temporary files, standard output (the one
   output that cannot be taken back, so it is written before any file is put
   in place), then the renames. */
static void write_outputs(struct output *outputs, int count, int force) {
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t public_mode = (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~mask;

  for (int i = 0; i < count; ++i)
    if (!is_stdio(outputs[i].path)) write_temporary(&outputs[i], i, public_mode);
  for (int i = 0; i < count; ++i)
    if (is_stdio(outputs[i].path)) {
      if (write_all(STDOUT_FILENO, outputs[i].data, outputs[i].length) != 0) {
        complain("standard output: cannot write the %s: %s", outputs[i].what, strerror(errno));
        fail();
      }
      struct stat st;
      if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && fsync(STDOUT_FILENO) != 0) {
        complain("standard output: cannot write the %s: %s", outputs[i].what, strerror(errno));
        fail();
      }
    }
  for (int i = 0; i < count; ++i)
    if (!is_stdio(outputs[i].path)) commit(&outputs[i], i, force);
  for (int i = 0; i < count; ++i)
    if (!is_stdio(outputs[i].path)) sync_directory(&outputs[i]);
}

/* ---- Inputs. ---- */

/* Exactly size bytes of path (or standard input) into out. */
static void read_input(const char *path, const char *what, unsigned char *out, size_t size) {
  const char *name = is_stdio(path) ? "standard input" : path;
  int fd = STDIN_FILENO;
  if (!is_stdio(path)) {
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      complain("%s: cannot read the %s: %s", name, what, strerror(errno));
      fail();
    }
  }
  size_t got = 0;
  while (got < size + 1) {
    ssize_t n = read(fd, input_buffer + got, size + 1 - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      if (fd != STDIN_FILENO) close(fd);
      complain("%s: cannot read the %s: %s", name, what, strerror(e));
      fail();
    }
    if (n == 0) break;
    got += (size_t)n;
  }
  if (fd != STDIN_FILENO) close(fd);
  if (got == 0) {
    complain("%s: empty; a %s is %zu bytes", name, what, size);
    fail();
  }
  if (got < size) {
    complain("%s: too short for a %s: %zu bytes, expected %zu", name, what, got, size);
    fail();
  }
  if (got > size) {
    complain("%s: too long for a %s: more than %zu bytes", name, what, size);
    fail();
  }
  memcpy(out, input_buffer, size);
  explicit_bzero(input_buffer, sizeof input_buffer);
}

/* ---- The command line. ---- */

struct command {
  const char *name;
  int inputs; /* the first `inputs` operands are read, the others written */
  int operands;
};

static const struct command commands[] = {
    {"keypair", 0, 2},
    {"enc", 1, 3},
    {"dec", 2, 3},
};

int main(int argc, char **argv) {
  install_signal_handlers();
  if (argc < 2) usage_error("no command given");
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    usage_text(stdout);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
  }
  if (strcmp(argv[1], "--version") == 0) {
    printf(PROGRAM " (sntrup761avx) " SNTRUP761AVX_VERSION "\n");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
  }

  const struct command *cmd = NULL;
  for (size_t i = 0; i < sizeof commands / sizeof commands[0]; ++i)
    if (strcmp(argv[1], commands[i].name) == 0) cmd = &commands[i];
  if (!cmd) {
    if (argv[1][0] == '-' && argv[1][1]) usage_error("unknown option '%s'", argv[1]);
    usage_error("unknown command '%s'", argv[1]);
  }

  int force = 0, options_done = 0, n = 0;
  const char *operand[3];
  for (int i = 2; i < argc; ++i) {
    const char *a = argv[i];
    if (!options_done && a[0] == '-' && a[1]) {
      if (strcmp(a, "--") == 0) {
        options_done = 1;
      } else if (strcmp(a, "--force") == 0 || strcmp(a, "-f") == 0) {
        force = 1;
      } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
        usage_text(stdout);
        return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
      } else {
        usage_error("unknown option '%s'", a);
      }
      continue;
    }
    if (n == cmd->operands) usage_error("%s takes %d file names; '%s' is one too many", cmd->name, cmd->operands, a);
    operand[n++] = a;
  }
  if (n < cmd->operands) usage_error("%s takes %d file names, %d given", cmd->name, cmd->operands, n);

  int stdin_uses = 0, stdout_uses = 0;
  for (int i = 0; i < n; ++i) {
    if (!is_stdio(operand[i])) continue;
    if (i < cmd->inputs) ++stdin_uses;
    else ++stdout_uses;
  }
  if (stdin_uses > 1) usage_error("standard input can serve one input only");
  if (stdout_uses > 1) usage_error("standard output can take one output only");
  for (int i = cmd->inputs; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!is_stdio(operand[i]) && strcmp(operand[i], operand[j]) == 0)
        usage_error("'%s' names two outputs", operand[i]);

  if (strcmp(cmd->name, "keypair") == 0) {
#if SNTRUP_HAVE_KEYPAIR
    struct output out[2] = {
        {operand[0], "public key", 0, public_key, sizeof public_key, 0, 0},
        {operand[1], "secret key", 1, secret_key, sizeof secret_key, 0, 0},
    };
    check_destinations(out, 2, force);
    sntrup761_keypair(public_key, secret_key);
    write_outputs(out, 2, force);
#else
    complain("keypair: key generation is not built into this version of the library");
    return EXIT_FAILURE;
#endif
  } else if (strcmp(cmd->name, "enc") == 0) {
    struct output out[2] = {
        {operand[1], "ciphertext", 0, ciphertext, sizeof ciphertext, 0, 0},
        {operand[2], "session key", 1, session_key, sizeof session_key, 0, 0},
    };
    check_destinations(out, 2, force);
    read_input(operand[0], "public key", public_key, sizeof public_key);
    sntrup761_enc(ciphertext, session_key, public_key);
    write_outputs(out, 2, force);
  } else {
    struct output out[1] = {
        {operand[2], "session key", 1, session_key, sizeof session_key, 0, 0},
    };
    check_destinations(out, 1, force);
    read_input(operand[0], "ciphertext", ciphertext, sizeof ciphertext);
    read_input(operand[1], "secret key", secret_key, sizeof secret_key);
    sntrup761_dec(session_key, ciphertext, secret_key);
    write_outputs(out, 1, force);
  }
  wipe_secrets();
  return 0;
}
