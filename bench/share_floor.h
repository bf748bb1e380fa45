/* The floor of each operation share_bench measures: the fewest system calls
 * that do what the operation must do to the suite's files, as a plain C
 * program would make them, with no locks, no checks and no other station in
 * mind. What varnpas does beyond this is the price of its guarantees (locks
 * between stations, a file put in place whole, nothing read trusted across a
 * lock) and of whatever it does that it need not. Each function answers 0,
 * or -1 with errno set. */
#ifndef VARN_BENCH_SHARE_FLOOR_H
#define VARN_BENCH_SHARE_FLOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An install: the module's table, whose bytes table holds (header and its
 * three first records), created in module_dir under a temporary name,
 * written, synced and renamed to VARNPAS.CFG; then varn_dat rewritten with
 * dat the same way (a temporary beside it, renamed over it). */
int floor_install(const char* module_dir, const void* table, size_t table_size,
                  const char* varn_dat, const void* dat, size_t dat_size);

/* A sign-in: the password table opened, its header and records read in one
 * read, the master record found among them. */
int floor_sign_in(const char* table_path);

/* A help open: in help_dir, VARNHELP.NTX's header and the pages down to the
 * key (key_size bytes), the record it names in VARNHELP.DBF (its header
 * read first) and the note's first block in VARNHELP.DBT. */
int floor_help_open(const char* help_dir, const char* key, size_t key_size);

/* A note saved on a new context: the key looked for as above and not found;
 * then a record holding the key and the note's block number appended to
 * VARNHELP.DBF (record and end mark in one write, then the count), the note
 * written to a new block of VARNHELP.DBT and its next-block number, the
 * leaf page written back to VARNHELP.NTX and its update counter, and the
 * three files synced. */
int floor_note_save(const char* help_dir, const char* key, size_t key_size, const char* note,
                    size_t note_size);

#ifdef __cplusplus
}
#endif

#endif
