/* split_floor: the bare mechanics of splitting a spec file into its scans.
 *
 *   split_floor FILE PREFIX    one file per "#S" section: PREFIX01, PREFIX02, ...
 *   split_floor FILE -         all scans to standard output
 *
 * It reads with read(2) in large blocks, finds line ends with memchr, looks
 * at the first two bytes of each line, and copies each scan (from its "#S"
 * line to the line before the next "#S"; the file header before the first
 * scan is dropped) through one output buffer, one memcpy per stretch of
 * lines between section starts and block ends. No parsing,
 * no options: the benchmark uses it as the floor for what a splitter can do
 * on this machine.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { IN_BLOCK = 1 << 20, OUT_BLOCK = 1 << 20 };

static int write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    data += w;
    n -= (size_t)w;
  }
  return 0;
}

struct out_state {
  const char* prefix; /* NULL: standard output */
  int fd;             /* -1: before the first scan, nothing is written */
  unsigned scan;      /* sections opened so far */
  char* buf;
  size_t used;
  int failed;
};

static void flush_out(struct out_state* o) {
  if (o->used > 0 && o->fd >= 0 && write_all(o->fd, o->buf, o->used) != 0) o->failed = 1;
  o->used = 0;
}

static void append(struct out_state* o, const char* p, size_t n) {
  if (o->fd < 0) return;
  if (o->used + n > OUT_BLOCK) {
    flush_out(o);
    if (n > OUT_BLOCK) {
      if (write_all(o->fd, p, n) != 0) o->failed = 1;
      return;
    }
  }
  memcpy(o->buf + o->used, p, n);
  o->used += n;
}

/* A "#S" line begins: the next section starts. */
static void next_section(struct out_state* o) {
  ++o->scan;
  if (o->prefix == NULL) {
    o->fd = 1;
    return;
  }
  flush_out(o);
  if (o->fd >= 0 && close(o->fd) != 0) o->failed = 1;
  char name[4096];
  snprintf(name, sizeof name, "%s%02u", o->prefix, o->scan);
  o->fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (o->fd < 0) {
    fprintf(stderr, "split_floor: cannot open %s: %s\n", name, strerror(errno));
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE PREFIX|-\n", argv[0]);
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  if (in < 0) {
    fprintf(stderr, "split_floor: cannot open %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  /* Page-aligned buffers: the kernel copies into and out of a buffer that
   * is not 64-byte aligned (plain malloc gives 16) several times slower. */
  struct out_state o = {
      strcmp(argv[2], "-") == 0 ? NULL : argv[2], -1, 0, aligned_alloc(4096, OUT_BLOCK), 0, 0};
  char* block = aligned_alloc(4096, IN_BLOCK);
  if (o.buf == NULL || block == NULL) return 1;

  int at_line_start = 1;
  int held_hash = 0; /* a line start "#" was the last byte of the previous block */
  for (;;) {
    ssize_t got = read(in, block, IN_BLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "split_floor: read error: %s\n", strerror(errno));
      return 1;
    }
    if (got == 0) break;
    const char* p = block;
    const char* end = block + got;
    const char* run = p; /* start of the bytes not yet handed to the output */
    if (held_hash) {
      held_hash = 0;
      if (*p == 'S') next_section(&o);
      append(&o, "#", 1);
      at_line_start = 0;
    }
    while (p < end) {
      if (at_line_start && p[0] == '#') {
        if (p + 1 == end) { /* decided by the next block */
          append(&o, run, (size_t)(p - run));
          held_hash = 1;
          run = p = end;
          break;
        }
        if (p[1] == 'S') {
          append(&o, run, (size_t)(p - run));
          run = p;
          next_section(&o);
        }
      }
      const char* nl = memchr(p, '\n', (size_t)(end - p));
      at_line_start = nl != NULL;
      p = nl ? nl + 1 : end;
    }
    append(&o, run, (size_t)(end - run));
  }
  if (held_hash) append(&o, "#", 1);
  flush_out(&o);
  if (o.prefix != NULL && o.fd >= 0 && close(o.fd) != 0) o.failed = 1;
  close(in);
  free(block);
  free(o.buf);
  if (o.failed) {
    fprintf(stderr, "split_floor: write error\n");
    return 1;
  }
  return 0;
}
