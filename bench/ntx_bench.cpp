// bench-library: varn_db
// NTX index figures on 1,000,000 help keys (MODULE+CALLPRG+HELPVAR, 30
// characters):
//   NtxBuild            the sorted bulk build, each key made by the key
//                       expression "MODULE+CALLPRG+HELPVAR+FCINDEX()" from a
//                       record, the function counting keys as the progress
//                       bar would; counter peak_rss_mb is the process's peak
//                       (getrusage) after the builds; goal under 16
//   SqliteCreateIndex   sqlite3's CREATE INDEX on the same keys, imported
//                       beforehand from CSV; only the statement is timed
//                       (goal: NtxBuild at most half of it)
//   NtxSeek             100,000 seeks of random present keys: items/s
// Run with --benchmark_repetitions=5 and read the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/db/key_expression.h"
#include "platform/db/ntx_index.h"

namespace {

using namespace varn;
using namespace varn::db;

constexpr uint32_t kRecords = 1'000'000;
constexpr int kSeeks = 100'000;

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

// Writes text blank-padded to 10 characters.
void put10(char* out, const char* text) {
  int i = 0;
  for (; text[i] && i < 10; ++i) out[i] = text[i];
  for (; i < 10; ++i) out[i] = ' ';
}

// "PRG" or "VAR" and five digits, blank-padded to 10.
void put_name(char* out, char a, char b, char c, unsigned n) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  for (int i = 7; i >= 3; --i, n /= 10) out[i] = static_cast<char>('0' + n % 10);
  out[8] = out[9] = ' ';
}

// The three key fields of help record r: a module, a routine, a variable.
void help_fields(uint32_t r, char* out30) {
  const uint64_t h = mix(r);
  put10(out30, kModules[h % 22]);
  put_name(out30 + 10, 'P', 'R', 'G', static_cast<unsigned>((h >> 8) % 100000));
  put_name(out30 + 20, 'V', 'A', 'R', static_cast<unsigned>((h >> 32) % 100000));
}

// A fresh directory under the build tree for the run's files, removed with
// them at exit.
struct WorkDir {
  std::filesystem::path path;
  WorkDir() {
    std::string pattern = (std::filesystem::path(VARN_BINARY_DIR) / "ntx-bench-XXXXXX").string();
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

std::unique_ptr<NtxIndex> build_help_index(uint64_t& progress_calls) {
  static const std::vector<FieldLayout> fields = {
      {{"MODULE", FieldType::character, 10, 0}, 1},
      {{"CALLPRG", FieldType::character, 10, 0}, 11},
      {{"HELPVAR", FieldType::character, 10, 0}, 21},
  };
  KeyExpression::Functions functions;
  functions["FCINDEX"] = [&progress_calls] {
    ++progress_calls;
    return Value(std::string());
  };
  auto expr = KeyExpression::parse("MODULE+CALLPRG+HELPVAR+FCINDEX()", fields, functions);
  if (!expr.is_ok()) std::abort();
  std::string record(31, ' ');
  uint32_t next = 0;
  auto index = NtxIndex::build(work_dir() / "VARNHELP.NTX",
                               {"MODULE+CALLPRG+HELPVAR", 30, 0, false},
                               [&](std::string& key, uint32_t& recno) {
                                 if (next == kRecords) return false;
                                 recno = ++next;
                                 help_fields(recno, record.data() + 1);
                                 expr->key_into(RecordView(record, fields, recno), 30, 0, key);
                                 return true;
                               });
  if (!index.is_ok()) {
    std::fprintf(stderr, "%s\n", index.status().to_string().c_str());
    std::abort();
  }
  return std::move(index.value());
}

void NtxBuild(benchmark::State& state) {
  uint64_t calls = 0;
  for (auto _ : state) {
    auto index = build_help_index(calls);
    benchmark::DoNotOptimize(index.get());
  }
  if (calls != static_cast<uint64_t>(state.iterations()) * kRecords) {
    state.SkipWithError("the progress function was not called once per key");
  }
  state.counters["keys_per_s"] =
      benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(NtxBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The keys as CSV and a database holding them in a table, made once.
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
    std::ofstream(sql) << "CREATE TABLE help(k TEXT);\n.mode csv\n.import " << csv.string()
                       << " help\n";
    const std::string cmd = "sqlite3 " + db_path.string() + " < " + sql.string();
    if (std::system(cmd.c_str()) != 0) std::abort();
    return db_path;
  }();
  return db;
}

// Runs CREATE INDEX on the table with sqlite3's timer; its real time in s.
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

void NtxSeek(benchmark::State& state) {
  static std::unique_ptr<NtxIndex> index = [] {
    if (!std::filesystem::exists(work_dir() / "VARNHELP.NTX")) {
      uint64_t calls = 0;
      build_help_index(calls);
    }
    auto opened = NtxIndex::open(work_dir() / "VARNHELP.NTX");
    if (!opened.is_ok()) std::abort();
    return std::move(opened.value());
  }();
  std::mt19937 rng(42);
  std::string keys(static_cast<size_t>(kSeeks) * 30, ' ');
  for (int i = 0; i < kSeeks; ++i) help_fields(1 + rng() % kRecords, keys.data() + i * 30);
  for (auto _ : state) {
    for (int i = 0; i < kSeeks; ++i) {
      const std::string_view key(keys.data() + i * 30, 30);
      auto found = index->seek(key);
      if (!found.is_ok() || !found->has_value() || (*found)->key != key) {
        state.SkipWithError("a key was not found");
        return;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSeeks);
}
BENCHMARK(NtxSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
