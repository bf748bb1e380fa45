// What a key costs in the table browse, on password tables of a thousand and
// of a million records: the cost must not grow with the table. Each key is
// handed to the browse by its own user function when it falls idle, so a
// measurement covers the whole path of a key: reading it, moving the record
// pointer, reading the window's records and painting the grid.
//   scroll: Down on the bottom row, then Up (one record read, one move)
//   page:   PgDn then PgUp (the window read afresh each time)
//   ends:   Ctrl PgDn then Ctrl PgUp (last and first record)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/clock/fake_clock.h"
#include "platform/input/table_browse.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"

namespace {

using varn::key::kCtrlPgDn;
using varn::key::kCtrlPgUp;
using varn::key::kDown;
using varn::key::kEscape;
using varn::key::kPgDn;
using varn::key::kPgUp;
using varn::key::kUp;

struct FieldDef {
  const char* name;
  char type;
  int length;
};
constexpr FieldDef kFields[] = {{"NAME", 'C', 30},    {"PASSWORD", 'C', 7}, {"DATE", 'D', 8},
                                {"LASTDATE", 'D', 8}, {"LASTTIME", 'C', 8}, {"PROGRAM", 'C', 8},
                                {"EXCLUDE", 'C', 20}, {"COMMENT", 'C', 40}};

void put16(unsigned char* p, unsigned v) { p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF; }
void put32(unsigned char* p, unsigned v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// Writes a password table of n records directly in the DBF layout.
void write_table(const std::filesystem::path& file, unsigned n) {
  const int fields = sizeof kFields / sizeof kFields[0];
  const unsigned header = 32 + 32 * fields + 2;
  unsigned record = 1;
  for (const FieldDef& f : kFields) record += f.length;
  std::string head(header, '\0');
  auto* h = reinterpret_cast<unsigned char*>(head.data());
  h[0] = 0x03, h[1] = 126, h[2] = 12, h[3] = 20;
  put32(h + 4, n);
  put16(h + 8, header);
  put16(h + 10, record);
  for (int i = 0; i < fields; ++i) {
    unsigned char* d = h + 32 + 32 * i;
    std::memcpy(d, kFields[i].name, std::strlen(kFields[i].name));
    d[11] = kFields[i].type;
    d[16] = kFields[i].length;
  }
  h[header - 2] = 0x0D;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(head.data(), 1, head.size(), out);
  std::string rec(record, ' ');
  for (unsigned r = 1; r <= n; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "USER %09u", r);
    std::memcpy(rec.data() + 1, name, std::strlen(name));
    std::memcpy(rec.data() + 1 + 30 + 7, "2026122020261220", 16);
    std::fwrite(rec.data(), 1, rec.size(), out);
  }
  std::fputc(0x1A, out);
  std::fclose(out);
}

// One drive with both tables, made once for the whole run.
class Drive {
 public:
  Drive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varn-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
  }
  ~Drive() { std::filesystem::remove_all(root); }
  std::string table(unsigned records) {
    std::string name = "P" + std::to_string(records) + ".DBF";
    if (!std::filesystem::exists(root / name)) write_table(root / name, records);
    return name;
  }
  std::filesystem::path root;
};

Drive& drive() {
  static Drive d;
  return d;
}

void run(benchmark::State& state, int first_key, int second_key, int rows_down) {
  const unsigned records = static_cast<unsigned>(state.range(0));
  const std::string table = drive().table(records);
  varn::FakeClock clock;
  varn::HeadlessTerminal term(clock);
  varn::RecordingToneSink tones;
  varn::Settings settings;
  settings.drive = drive().root;
  varn::Platform platform(term, clock, tones, settings);
  if (!platform.tables.use(table)) {
    state.SkipWithError("table not opened");
    return;
  }
  // The middle of the table, the cursor rows_down rows below the window's top.
  platform.tables.go_to(records / 2);
  std::vector<int> start(static_cast<size_t>(rows_down), kDown);
  platform.keyboard.queue(start);

  varn::TableBrowse browse;
  browse.rect = {9, 1, 21, 78};
  int keys = 0;
  bool first = true;
  // The start keys wait in the queue, so the first idle call comes after them.
  browse.user_function = [&](int mode, int) {
    if (mode == varn::BrowseMode::other_key) return varn::BrowseAnswer::end;  // Escape
    if (mode != varn::BrowseMode::idle) return varn::BrowseAnswer::go_on;
    if (!state.KeepRunning()) {
      platform.keyboard.queue({kEscape});
      return varn::BrowseAnswer::go_on;
    }
    platform.keyboard.queue({first ? first_key : second_key});
    first = !first;
    ++keys;
    return varn::BrowseAnswer::go_on;
  };
  varn::dbedit(platform, browse);
  state.SetItemsProcessed(keys);
}

void BM_BrowseScroll(benchmark::State& state) { run(state, kDown, kUp, 9); }
void BM_BrowsePage(benchmark::State& state) { run(state, kPgDn, kPgUp, 0); }
void BM_BrowseEnds(benchmark::State& state) { run(state, kCtrlPgDn, kCtrlPgUp, 0); }

BENCHMARK(BM_BrowseScroll)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_BrowsePage)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_BrowseEnds)->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
