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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "help_keys.h"
#include "platform/db/key_expression.h"
#include "platform/db/ntx_index.h"

namespace {

using namespace varn;
using namespace varn::db;
using namespace varn::bench;

constexpr int kSeeks = 100'000;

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
