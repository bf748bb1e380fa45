// The benchmarks' help keys: kRecords records of MODULE+CALLPRG+HELPVAR (30
// characters) made from the record number alone, so that each run and each
// benchmark sees the same keys; and sqlite3's CREATE INDEX on the same keys,
// the figure the index build is measured against. Files go in the run's
// work_dir().
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace varn::bench {

constexpr uint32_t kRecords = 1'000'000;

inline const char* const kModules[] = {"VARNMENU", "VARNINV", "VARNPOS", "VARNTB",  "VARNAR",  "VARNAP",
                                       "VARNGL",   "VARNPR",  "VARNPAS", "VARNOE",  "VARNPO",  "VARNJC",
                                       "VARNFA",   "VARNBR",  "VARNMRP", "VARNCRM", "VARNSVC", "VARNRENT",
                                       "VARNWO",   "VARNEST", "VARNMAIL", "VARNLOG"};

inline uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Writes text blank-padded to 10 characters.
inline void put10(char* out, const char* text) {
  int i = 0;
  for (; text[i] && i < 10; ++i) out[i] = text[i];
  for (; i < 10; ++i) out[i] = ' ';
}

// "PRG" or "VAR" and five digits, blank-padded to 10.
inline void put_name(char* out, char a, char b, char c, unsigned n) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  for (int i = 7; i >= 3; --i, n /= 10) out[i] = static_cast<char>('0' + n % 10);
  out[8] = out[9] = ' ';
}

// The three key fields of help record r: a module, a routine, a variable.
inline void help_fields(uint32_t r, char* out30) {
  const uint64_t h = mix(r);
  put10(out30, kModules[h % 22]);
  put_name(out30 + 10, 'P', 'R', 'G', static_cast<unsigned>((h >> 8) % 100000));
  put_name(out30 + 20, 'V', 'A', 'R', static_cast<unsigned>((h >> 32) % 100000));
}

// The keys as CSV and a database holding them in a table, made once.
inline const std::filesystem::path& sqlite_table() {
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
    std::filesystem::remove(csv);
    return db_path;
  }();
  return db;
}

// Runs CREATE INDEX on the table with sqlite3's timer; its real time in s.
inline double sqlite_create_index() {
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

// Every timing SqliteCreateIndex took in this process, in s.
inline std::vector<double>& sqlite_timings() {
  static std::vector<double> timings;
  return timings;
}

// The body of the benchmark SqliteCreateIndex: only the statement is timed.
inline void SqliteCreateIndex(benchmark::State& state) {
  sqlite_table();
  for (auto _ : state) {
    const double s = sqlite_create_index();
    if (s < 0) {
      state.SkipWithError("sqlite3 gave no timing");
      break;
    }
    state.SetIterationTime(s);
    sqlite_timings().push_back(s);
  }
}

}  // namespace varn::bench
