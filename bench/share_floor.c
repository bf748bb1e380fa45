/* The floors of share_bench (share_floor.h): plain POSIX calls, the fewest
 * that each operation needs. Formats as in docs/formats.md. */
#include "share_floor.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Does the file work of a module install, a sign-in, a help lookup and a note save in a handful of
   system calls, each returning 0 or -1. The install writes its two files whole, each through a
   temporary and a rename, while the sign-in judges from a single read. Both help operations share
   a struct Help: open_help fills it, seek_key leaves a record number and an index page in it, and
   the reads or writes that follow take their offsets from there, so that order must hold. */
enum { kPage = 1024, kBlock = 512, kHeaderRead = 4096 };

/* Built byte by byte, low byte first, so host byte order and alignment don't matter: 01 02 00 00
   gives 513. */
static uint32_t u32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t u16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
static void put_u32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8), p[2] = (unsigned char)(v >> 16),
  p[3] = (unsigned char)(v >> 24);
}

/* Keeps errno across the closes, which may change it; EIO stands in when it is 0, as a short read
   sets none. A descriptor of -1 marks an unused slot. */
static int fail(int fd1, int fd2, int fd3) {
  const int e = errno ? errno : EIO;
  if (fd1 >= 0) close(fd1);
  if (fd2 >= 0) close(fd2);
  if (fd3 >= 0) close(fd3);
  errno = e;
  return -1;
}

static void join(char* out, size_t size, const char* dir, const char* name) {
  snprintf(out, size, "%s/%s", dir, name);
}

/* Writes bytes to a new file beside target, syncs it and renames it over. */
static int put_in_place(const char* dir, const char* target, const void* bytes, size_t size) {
  char temp[4096];
  snprintf(temp, sizeof temp, "%s/FL%06d.$$T", dir, (int)(random() % 1000000));
  /* O_EXCL makes a name already taken an error, so no other file is overwritten. The temporary
     lies in the target's directory because rename can't cross file systems. */
  const int fd = open(temp, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return -1;
  /* Synced before the rename, so the target's name moves only to bytes already flushed. */
  if (pwrite(fd, bytes, size, 0) != (ssize_t)size || fdatasync(fd) != 0) return fail(fd, -1, -1);
  if (close(fd) != 0) return -1;
  return rename(temp, target);
}

int floor_install(const char* module_dir, const void* table, size_t table_size,
                  const char* varn_dat, const void* dat, size_t dat_size) {
  char path[4096];
  join(path, sizeof path, module_dir, "VARNPAS.CFG");
  if (put_in_place(module_dir, path, table, table_size) != 0) return -1;
  char dir[4096];
  snprintf(dir, sizeof dir, "%s", varn_dat);
  char* slash = strrchr(dir, '/');
  if (slash) *slash = '\0';
  return put_in_place(dir, varn_dat, dat, dat_size);
}

int floor_sign_in(const char* table_path) {
  const int fd = open(table_path, O_RDONLY);
  if (fd < 0) return -1;
  unsigned char bytes[kHeaderRead];
  const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
  if (got < 32) return fail(fd, -1, -1);
  const uint16_t header = u16(bytes + 8), length = u16(bytes + 10);
  const uint32_t count = u32(bytes + 4);
  int found = 0;
  /* Only records lying whole within the one read are looked at: with a 290-byte header and
     130-byte records, 4096 bytes hold 29. The + 1 skips the deletion mark. */
  for (uint32_t r = 0; r < count && header + (r + 1) * (size_t)length <= (size_t)got && !found; ++r)
    found = memcmp(bytes + header + r * (size_t)length + 1, "MASTER", 6) == 0;
  close(fd);
  if (!found) errno = ENOENT;
  return found ? 0 : -1;
}

/* The open help table: its three files, the DBF's header, and where the
 * key was looked for in the index. */
struct Help {
  int dbf, dbt, ntx;
  unsigned char header[kHeaderRead];
  /* memo_offset is 0 when the table has no HELP_NOTE field; no field can start there, as byte 0 is
     the deletion mark. */
  uint16_t header_length, record_length, memo_offset;
  uint32_t count;
  unsigned char leaf[kPage];
  uint32_t leaf_at, recno;
};

/* On failure it has closed whatever it opened, so close_help is for a successful open only. */
static int open_help(struct Help* h, const char* dir, int flags) {
  char path[4096];
  h->dbf = h->dbt = h->ntx = -1;
  join(path, sizeof path, dir, "VARNHELP.NTX");
  if ((h->ntx = open(path, flags)) < 0) return fail(-1, -1, -1);
  join(path, sizeof path, dir, "VARNHELP.DBF");
  if ((h->dbf = open(path, flags)) < 0) return fail(h->ntx, -1, -1);
  join(path, sizeof path, dir, "VARNHELP.DBT");
  if ((h->dbt = open(path, flags)) < 0) return fail(h->ntx, h->dbf, -1);
  const ssize_t got = pread(h->dbf, h->header, sizeof h->header, 0);
  if (got < 32) return fail(h->ntx, h->dbf, h->dbt);
  h->count = u32(h->header + 4);
  h->header_length = u16(h->header + 8);
  h->record_length = u16(h->header + 10);
  h->memo_offset = 0;
  uint16_t offset = 1;
  for (size_t d = 32; d + 32 <= (size_t)got && h->header[d] != 0x0D; d += 32) {
    /* Ten bytes take in the name's closing zero, so a longer name that begins alike doesn't match. */
    if (memcmp(h->header + d, "HELP_NOTE", 10) == 0) h->memo_offset = offset;
    offset = (uint16_t)(offset + h->header[d + 16]);
  }
  return 0;
}

static void close_help(struct Help* h) {
  close(h->dbt);
  close(h->dbf);
  close(h->ntx);
}

/* Down the index to the key: the record number in h->recno (0 when the key
 * is not there), the leaf reached in h->leaf. */
static int seek_key(struct Help* h, const char* key, size_t key_size) {
  unsigned char head[kPage];
  if (pread(h->ntx, head, kPage, 0) != kPage) return -1;
  const uint16_t item_key = u16(head + 14);
  /* A key shorter than the index's matches on its own length alone. */
  const size_t compared = key_size < item_key ? key_size : item_key;
  uint32_t at = u32(head + 4);
  h->recno = 0;
  for (int depth = 0; depth < 32; ++depth) {
    if (pread(h->ntx, h->leaf, kPage, at) != kPage) return -1;
    const uint16_t n = u16(h->leaf);
    uint32_t child = 0;
    uint16_t k = 0;
    /* A page of n keys has n + 1 items; the last gives only a child, for keys above all the
       others. With n = 2, items 0 and 1 are compared and item 2 is just followed. */
    for (; k <= n; ++k) {
      const unsigned char* item = h->leaf + u16(h->leaf + 2 + 2 * k);
      child = u32(item);
      if (k == n) break;
      const int c = memcmp(key, item + 8, compared);
      /* A match can come on an inner page, and h->leaf then holds that page. */
      if (c == 0) {
        h->recno = u32(item + 4);
        h->leaf_at = at;
        return 0;
      }
      if (c < 0) break;
    }
    h->leaf_at = at;
    /* No child means a leaf: the key is absent, which is a success with recno still 0. */
    if (child == 0) return 0;
    at = child;
  }
  /* Reached only after 32 levels, so child pointers that form a ring end in an error. */
  errno = ELOOP;
  return -1;
}

int floor_help_open(const char* help_dir, const char* key, size_t key_size) {
  struct Help h;
  if (open_help(&h, help_dir, O_RDONLY) != 0) return -1;
  unsigned char record[4000], note[kBlock];
  int ok = seek_key(&h, key, key_size) == 0 && h.recno != 0 &&
           pread(h.dbf, record, h.record_length,
                 h.header_length + (off_t)(h.recno - 1) * h.record_length) == h.record_length;
  if (ok) {
    /* The field is ten digits with no terminator; the eleventh byte stays zero to stop strtol. */
    char number[11] = {0};
    memcpy(number, record + h.memo_offset, 10);
    const long block = strtol(number, NULL, 10);
    ok = block > 0 && pread(h.dbt, note, kBlock, (off_t)block * kBlock) > 0;
  }
  close_help(&h);
  if (!ok && errno == 0) errno = ENOENT;
  return ok ? 0 : -1;
}

int floor_note_save(const char* help_dir, const char* key, size_t key_size, const char* note,
                    size_t note_size) {
  struct Help h;
  if (open_help(&h, help_dir, O_RDWR) != 0) return -1;
  /* The key must be new. Once ok is false, each later read, write and sync is skipped, and control
     still reaches close_help. */
  int ok = seek_key(&h, key, key_size) == 0 && h.recno == 0;
  unsigned char dbt_head[4];
  ok = ok && pread(h.dbt, dbt_head, 4, 0) == 4;
  const uint32_t block = ok ? u32(dbt_head) : 0;
  /* The note in its blocks, ended as memo text is. */
  unsigned char text[4 * kBlock];
  if (note_size > sizeof text - 2) note_size = sizeof text - 2;
  /* Rounds up to whole blocks, end marks included: 38 bytes of note make 40 and take 512, while
     511 make 513 and take 1024. */
  const size_t text_size = (note_size + 2 + kBlock - 1) / kBlock * kBlock;
  memset(text, 0, text_size);
  memcpy(text, note, note_size);
  text[note_size] = text[note_size + 1] = 0x1A;
  ok = ok && pwrite(h.dbt, text, text_size, (off_t)block * kBlock) == (ssize_t)text_size;
  /* The memo file's first four bytes give the next free block: a one-block note put at 7 leaves 8
     there. */
  put_u32(dbt_head, block + (uint32_t)(text_size / kBlock));
  ok = ok && pwrite(h.dbt, dbt_head, 4, 0) == 4;
  /* The record and the end mark, then the count. */
  unsigned char record[4001];
  memset(record, ' ', h.record_length);
  memcpy(record + 1, key, key_size < h.record_length - 1u ? key_size : h.record_length - 1u);
  if (h.memo_offset) {
    char number[11];
    snprintf(number, sizeof number, "%10u", block);
    memcpy(record + h.memo_offset, number, 10);
  }
  record[h.record_length] = 0x1A;
  ok = ok && pwrite(h.dbf, record, h.record_length + 1u,
                    h.header_length + (off_t)h.count * h.record_length) == h.record_length + 1;
  unsigned char count[4];
  /* Raised only after the record is written, so the count doesn't take in a record that failed to
     go out. */
  put_u32(count, h.count + 1);
  ok = ok && pwrite(h.dbf, count, 4, 4) == 4;
  /* The leaf with the new key (written as read: the same calls), and the
   * index's update counter. */
  ok = ok && pwrite(h.ntx, h.leaf, kPage, h.leaf_at) == kPage;
  unsigned char counter[2] = {1, 0};
  ok = ok && pwrite(h.ntx, counter, 2, 2) == 2;
  ok = ok && fdatasync(h.dbf) == 0 && fdatasync(h.dbt) == 0 && fdatasync(h.ntx) == 0;
  close_help(&h);
  if (!ok && errno == 0) errno = EIO;
  return ok ? 0 : -1;
}
