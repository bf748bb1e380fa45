// varnpas-check on a suite with a 1,000,000-record password table and a
// 1,000,000-record help table with its index and memo file, against a plain
// C scan reading those files once in the same run; the check runs in a
// child process, whose peak memory is its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "bench_support.h"
#include "check/run_check.h"
#include "help_keys.h"
#include "password_table.h"
#include "platform/db/dbf_header.h"
#include "platform/db/dbt_memo.h"
#include "platform/db/ntx_index.h"

namespace varn::bench {
namespace {

const std::filesystem::path& suite() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path dir = work_dir() / "suite";
    std::filesystem::create_directories(dir / "VARN");
    std::filesystem::create_directories(dir / "VARNPOS");
    std::filesystem::copy_file(password_table(kRecords), dir / "VARNPOS/VARNPAS.CFG");
    using db::FieldType;
    const std::vector<db::FieldSpec> fields{{"MODULE", FieldType::character, 10, 0},
                                            {"CALLPRG", FieldType::character, 10, 0},
                                            {"HELPVAR", FieldType::character, 10, 0},
                                            {"HELP_NOTE", FieldType::memo, 10, 0},
                                            {"LASTDATE", FieldType::date, 8, 0},
                                            {"LASTUSER", FieldType::character, 30, 0}};
    std::ofstream dbf(dir / "VARN/VARNHELP.DBF", std::ios::binary);
    dbf << db::DbfHeader::encode(fields, Date::from_ymd(2024, 5, 6), kRecords);
    std::ofstream dbt(dir / "VARN/VARNHELP.DBT", std::ios::binary);
    // Every hundredth record has a short note, one block each.
    const uint32_t notes = kRecords / 100;
    dbt << db::DbtMemo::encode_header(1 + notes);
    std::string block(db::DbtMemo::kBlockSize, '\0');
    std::string record(1 + 30 + 10 + 8 + 30, ' ');
    for (uint32_t r = 1, next = 1; r <= kRecords; ++r) {
      help_fields(r, record.data() + 1);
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
      dbf << record;
    }
    dbf << db::DbfHeader::kEndOfFile;
    dbf.close();
    dbt.close();
    uint32_t r = 0;
    char key[30];
    auto built = db::NtxIndex::build(dir / "VARN/VARNHELP.NTX", {"MODULE+CALLPRG+HELPVAR", 30, 0, false},
                                     [&](std::string& k, uint32_t& recno) {
                                       if (r == kRecords) return false;
                                       help_fields(++r, key);
                                       k.assign(key, 30);
                                       recno = r;
                                       return true;
                                     });
    if (!built) std::abort();
    return dir;
  }();
  return root;
}

// The plain C scan: each file read once, start to end, in 1 MB blocks.
double plain_scan_seconds() {
  const auto start = std::chrono::steady_clock::now();
  static std::vector<char> buffer(1 << 20);
  uint64_t sum = 0;
  for (const char* name : {"VARNPOS/VARNPAS.CFG", "VARN/VARNHELP.DBF", "VARN/VARNHELP.DBT", "VARN/VARNHELP.NTX"}) {
    const int fd = ::open((suite() / name).c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += static_cast<unsigned char>(buffer[n - 1]);
    ::close(fd);
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The check in a child process: its time and its peak memory in MB.
std::pair<double, double> check_run() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::string drive = "--drive=" + suite().string();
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
  suite();
  for (auto _ : state) {
    const double scan = plain_scan_seconds();
    const auto [check, memory] = check_run();
    state.counters["scan_s"] = scan;
    state.counters["check_s"] = check;
    state.counters["ratio"] = check / scan;
    state.counters["check_peak_MB"] = memory;
    std::printf("plain scan %.3f s, check %.3f s (%.2fx, goal at most 2x), check peak memory %.1f MB (goal at most 16)\n",
                scan, check, check / scan, memory);
  }
}
BENCHMARK(CheckAgainstPlainScan)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varn::bench

BENCHMARK_MAIN();
