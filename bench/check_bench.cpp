// varnpas-check on a suite with a password table of n records and a help
// table of n records with its index and memo file (n = 1,000,000 and
// 10,000,000), against a plain C scan reading those files once in the same
// run; the check runs in a child process, whose peak memory is its own.
// Goals: the check within 2x the plain scan in every run, and its peak
// memory under 32 MB at any size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "bench_support.h"
#include "check/run_check.h"
#include "help_keys.h"
#include "password_table.h"
#include "platform/db/dbf_header.h"
#include "platform/db/dbt_memo.h"
#include "platform/db/ntx_index.h"
#include "suite/help_table.h"
#include "support/dbf_bytes.h"

namespace varn::bench {
namespace {

// A help key of its own for each record: the module and routine as the
// other benchmarks make them, the variable the record's number.
void unique_help_key(uint32_t r, char* out30) {
  help_fields(r, out30);
  char variable[16];
  std::snprintf(variable, sizeof variable, "V%-9u", r);
  std::memcpy(out30 + 20, variable, 10);
}

// The suite of n records, made once per run of the benchmark.
std::filesystem::path suite(uint32_t n) {
  static std::map<uint32_t, std::filesystem::path> made;
  if (auto found = made.find(n); found != made.end()) return found->second;
  const std::filesystem::path root = [&] {
    const std::filesystem::path dir = work_dir() / ("suite-" + std::to_string(n));
    std::filesystem::create_directories(dir / "VARN");
    std::filesystem::create_directories(dir / "VARNPOS");
    std::filesystem::copy_file(password_table(n), dir / "VARNPOS/VARNPAS.CFG");
    testing::DbfFileWriter dbf(dir / "VARN/VARNHELP.DBF", help_table_structure(), n, Date::from_ymd(2024, 5, 6));
    std::ofstream dbt(dir / "VARN/VARNHELP.DBT", std::ios::binary);
    // Every hundredth record has a short note, one block each.
    const uint32_t notes = n / 100;
    dbt << db::DbtMemo::encode_header(1 + notes);
    std::string block(db::DbtMemo::kBlockSize, '\0');
    std::string record(1 + 30 + 10 + 8 + 30, ' ');
    for (uint32_t r = 1, next = 1; r <= n; ++r) {
      unique_help_key(r, record.data() + 1);
      std::string pointer(10, ' ');
      if (r % 100 == 0) {
        const std::string n = std::to_string(next++);
        pointer.replace(10 - n.size(), n.size(), n);
        std::fill(block.begin(), block.end(), '\0');
        const std::string text = "Note for record " + std::to_string(r) + "\x1A\x1A";
        block.replace(0, text.size(), text);
        dbt << block;
      }
      record.replace(31, 10, pointer);
      dbf.add(record);
    }
    if (!dbf.finish()) std::abort();
    dbt.close();
    uint32_t r = 0;
    char key[30];
    auto built = db::NtxIndex::build(dir / "VARN/VARNHELP.NTX", {kHelpIndexKey, kHelpKeyWidth, 0, false},
                                     [&](std::string& k, uint32_t& recno) {
                                       if (r == n) return false;
                                       unique_help_key(++r, key);
                                       k.assign(key, 30);
                                       recno = r;
                                       return true;
                                     });
    if (!built) std::abort();
    return dir;
  }();
  made[n] = root;
  return root;
}

// The plain C scan: each file read once, start to end, in 1 MB blocks.
double plain_scan_seconds(const std::filesystem::path& suite) {
  const auto start = std::chrono::steady_clock::now();
  static std::vector<char> buffer(1 << 20);
  uint64_t sum = 0;
  for (const char* name : {"VARNPOS/VARNPAS.CFG", "VARN/VARNHELP.DBF", "VARN/VARNHELP.DBT", "VARN/VARNHELP.NTX"}) {
    const int fd = ::open((suite / name).c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += static_cast<unsigned char>(buffer[n - 1]);
    ::close(fd);
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The check in a child process: its time and its peak memory in MB.
std::pair<double, double> check_run(const std::filesystem::path& suite) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::string drive = "--drive=" + suite.string();
    char name[] = "varnpas-check", quiet[] = "--quiet";
    char* argv[] = {name, drive.data(), quiet, nullptr};
    char* env[] = {nullptr};
    ::_exit(check::run_check(3, argv, env, stdout, stderr));
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != check::kExitSound) std::abort();
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void CheckAgainstPlainScan(benchmark::State& state) {
  const uint32_t records = static_cast<uint32_t>(state.range(0));
  const std::filesystem::path root = suite(records);
  double worst_ratio = 0, worst_memory = 0;
  for (auto _ : state) {
    const double scan = plain_scan_seconds(root);
    const auto [check, memory] = check_run(root);
    worst_ratio = std::max(worst_ratio, check / scan);
    worst_memory = std::max(worst_memory, memory);
    std::printf("%u records: plain scan %.3f s, check %.3f s (%.2fx, goal at most 2x), check peak memory %.1f MB "
                "(goal under 32)\n",
                records, scan, check, check / scan, memory);
  }
  state.counters["worst_ratio"] = worst_ratio;
  state.counters["worst_peak_MB"] = worst_memory;
}
BENCHMARK(CheckAgainstPlainScan)->Arg(1'000'000)->Arg(10'000'000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varn::bench

BENCHMARK_MAIN();
