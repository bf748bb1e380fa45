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
#include <vector>

#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "support/dbf_bytes.h"
#include "support/password_fields.h"
#include "support/temp_dir.h"
#include "widgets/table_browse.h"
#include "widgets/work_area_rows.h"

namespace {

using varn::key::kCtrlPgDn;
using varn::key::kCtrlPgUp;
using varn::key::kDown;
using varn::key::kEscape;
using varn::key::kPgDn;
using varn::key::kPgUp;
using varn::key::kUp;

// Writes a password table of n records with the tests' DBF writer.
void write_table(const std::filesystem::path& file, unsigned n) {
  const std::vector<varn::db::FieldSpec> fields = varn::testing::password_fields();
  varn::testing::DbfFileWriter out(file, fields, n, varn::Date::from_ymd(2026, 12, 20));
  std::string rec = varn::testing::dbf_record(fields, {});
  for (unsigned r = 1; r <= n; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "USER %09u", r);
    std::memcpy(rec.data() + 1, name, std::strlen(name));
    std::memcpy(rec.data() + 1 + 30 + 7, "2026122020261220", 16);
    out.add(rec);
  }
  if (!out.finish()) std::abort();
}

// One drive with both tables, made once for the whole run.
class Drive {
 public:
  std::string table(unsigned records) {
    std::string name = "P" + std::to_string(records) + ".DBF";
    if (!std::filesystem::exists(dir_ / name)) write_table(dir_ / name, records);
    return name;
  }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  varn::testing::TempDir dir_{std::filesystem::temp_directory_path(), "varn-bench"};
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
  settings.drive = drive().root();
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
  varn::WorkAreaRows rows(platform.tables);
  varn::dbedit(platform.screen, platform.keyboard, rows, browse);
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
