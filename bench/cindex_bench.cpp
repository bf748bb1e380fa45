// bench-library: varn_prog_shell
// CINDEX on a help table of 1,000,000 records, the whole routine: the box,
// the key suffix, the progress bar drawn for every key, the index build and
// the patch of the stored expression.
//   Cindex             counters: presents (terminal writes of the screen)
//                      and frames (1/60 s periods the build lasted; goal:
//                      presents <= frames + 1); peak_rss_mb (goal under 16)
//   SqliteCreateIndex  sqlite3's CREATE INDEX on the same keys, imported
//                      beforehand from CSV; only the statement is timed
//                      (goal: Cindex at most half of it)
// Run with --benchmark_repetitions=5 and read the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "passwords/cindex.h"
#include "passwords/use_net.h"
#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"
#include "platform/db/dbf_table.h"
#include "platform/db/dbt_memo.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "screen/colour_variables.h"
#include "shell/program.h"

namespace {

using namespace varn;

constexpr uint32_t kRecords = 1'000'000;
// MODULE C10, CALLPRG C10, HELPVAR C10, HELP_NOTE M10, LASTDATE D8, LASTUSER C30.
constexpr size_t kRecordLength = 1 + 10 + 10 + 10 + 10 + 8 + 30;

const char* const kModules[] = {"VARNMENU", "VARNINV", "VARNPOS", "VARNTB",  "VARNAR",  "VARNAP",
                                "VARNGL",   "VARNPR",  "VARNPAS", "VARNOE",  "VARNPO",  "VARNJC",
                                "VARNFA",   "VARNBR",  "VARNMRP", "VARNCRM", "VARNSVC", "VARNRENT",
                                "VARNWO",   "VARNEST", "VARNMAIL", "VARNLOG"};

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

void put10(char* out, const char* text) {
  int i = 0;
  for (; text[i] && i < 10; ++i) out[i] = text[i];
  for (; i < 10; ++i) out[i] = ' ';
}

void put_name(char* out, char a, char b, char c, unsigned n) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  for (int i = 7; i >= 3; --i, n /= 10) out[i] = static_cast<char>('0' + n % 10);
  out[8] = out[9] = ' ';
}

// The three key fields of help record r.
void help_fields(uint32_t r, char* out30) {
  const uint64_t h = mix(r);
  put10(out30, kModules[h % 22]);
  put_name(out30 + 10, 'P', 'R', 'G', static_cast<unsigned>((h >> 8) % 100000));
  put_name(out30 + 20, 'V', 'A', 'R', static_cast<unsigned>((h >> 32) % 100000));
}

struct WorkDir {
  std::filesystem::path path;
  WorkDir() {
    std::string pattern = (std::filesystem::path(VARN_BINARY_DIR) / "cindex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& work_dir() {
  static const WorkDir dir;
  return dir.path;
}

double peak_rss_mb() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The help table VARNHELP.DBF/.DBT of kRecords records with empty notes,
// written in blocks (never held whole), made once.
void make_help_table() {
  static const bool made = [] {
    using db::FieldSpec;
    using db::FieldType;
    const std::vector<FieldSpec> fields = {
        {"MODULE", FieldType::character, 10, 0},  {"CALLPRG", FieldType::character, 10, 0},
        {"HELPVAR", FieldType::character, 10, 0}, {"HELP_NOTE", FieldType::memo, 10, 0},
        {"LASTDATE", FieldType::date, 8, 0},      {"LASTUSER", FieldType::character, 30, 0},
    };
    const auto dbf = work_dir() / "VARNHELP.DBF";
    if (!db::DbtMemo::create(work_dir() / "VARNHELP.DBT") ||
        !db::DbfTable::create(dbf, fields, Date::from_ymd(2026, 12, 20)))
      std::abort();
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-1, std::ios::end);  // over the end-of-file byte
    std::string block;
    std::string record(kRecordLength, ' ');
    for (uint32_t r = 1; r <= kRecords; ++r) {
      help_fields(r, record.data() + 1);
      block += record;
      if (block.size() >= (1u << 20) || r == kRecords) {
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
      }
    }
    file.put('\x1A');
    const char count[4] = {static_cast<char>(kRecords & 0xFF), static_cast<char>(kRecords >> 8 & 0xFF),
                           static_cast<char>(kRecords >> 16 & 0xFF), static_cast<char>(kRecords >> 24)};
    file.seekp(4);
    file.write(count, 4);
    return true;
  }();
  (void)made;
}

void Cindex(benchmark::State& state) {
  make_help_table();
  FakeClock unused;
  HeadlessTerminal term(unused);
  SystemClock clock;
  RecordingToneSink tones;
  Settings settings;
  settings.drive = work_dir();
  Platform platform(term, clock, tones, settings);
  Program program(platform);
  program.colours = colour_table();
  platform.tables.set_exclusive(false);
  platform.tables.select(9);
  if (!USE_NET(program, "VARNHELP")) {
    state.SkipWithError("the help table did not open");
    return;
  }
  int presents = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int before = term.presents();
    const auto t0 = std::chrono::steady_clock::now();
    const bool patched = CINDEX(program, "VARNHELP", "VARNHELP", "MODULE+CALLPRG+HELPVAR");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    presents += term.presents() - before;
    if (!patched) state.SkipWithError("the stored expression was not cut back");
  }
  state.counters["presents"] = presents;
  state.counters["frames"] = seconds * 60;
  state.counters["peak_rss_mb"] = peak_rss_mb();
  state.counters["keys_per_s"] =
      benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Cindex)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same keys as CSV and a database holding them in a table, made once.
const std::filesystem::path& sqlite_table() {
  static const std::filesystem::path db = [] {
    const auto csv = work_dir() / "keys.csv";
    {
      std::ofstream out(csv, std::ios::binary);
      std::string line(31, '\n');
      for (uint32_t r = 1; r <= kRecords; ++r) {
        help_fields(r, line.data());
        out.write(line.data(), 31);
      }
    }
    const auto db_path = work_dir() / "help.db";
    const auto sql = work_dir() / "import.sql";
    std::ofstream(sql) << "CREATE TABLE help(k TEXT);\n.mode csv\n.import " << csv.string() << " help\n";
    const std::string cmd = "sqlite3 " + db_path.string() + " < " + sql.string();
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::filesystem::remove(csv);
    return db_path;
  }();
  return db;
}

double sqlite_create_index() {
  const auto sql = work_dir() / "index.sql";
  std::ofstream(sql) << "DROP INDEX IF EXISTS help_k;\n.timer on\nCREATE INDEX help_k ON help(k);\n";
  const std::string cmd = "sqlite3 " + sqlite_table().string() + " < " + sql.string();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[256];
  double real = -1;
  while (std::fgets(line, sizeof line, p)) std::sscanf(line, "Run Time: real %lf", &real);
  ::pclose(p);
  return real;
}

void SqliteCreateIndex(benchmark::State& state) {
  sqlite_table();
  for (auto _ : state) {
    const double s = sqlite_create_index();
    if (s < 0) {
      state.SkipWithError("sqlite3 gave no timing");
      break;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
