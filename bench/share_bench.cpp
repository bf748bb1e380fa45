// The suite on an SMB share, against its floor there and against the same
// on the local disk. Four operations, as a station makes them:
//   install    the install dialogue's store of the module's directory in
//              VARN.DAT, then FOPENPAS making the module's password table
//   sign-in    the table opened and F_GETPAS finding the master record
//   help open  VARNHELP on a context that has a note, left with Esc
//   note save  VARNHELP on a new context: a record appended to the help
//              table, its note written to the memo file, its key inserted
//              in the index
// The floor of each is share_floor.c: the fewest plain system calls that do
// what the operation must do to the files, without locks or checks. Each is
// timed kRuns times, on each side, in a demo suite of its own (the floor in
// a copy of it); the medians, the spread (min-max) on the share, the ratio
// of the share's median to the floor's there and to the local disk's, and
// the system calls one operation makes (strace -c, when strace is there;
// by kind: stats, directory reads, locks, reads, writes, opens) are printed,
// so that a regression in calls shows even where the times are noisy. The
// share is the one tests/share/with_smb_share.sh mounts:
//
//   bash tests/share/with_smb_share.sh build-bench/bench/share_bench
//
// Without it (no VARN_SHARE_DIR) the benchmark says so and measures nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "error_handling/error_procedures.h"
#include "help/context_help.h"
#include "main_menu/module_table.h"
#include "main_menu/program.h"
#include "main_menu/subsystems.h"
#include "passwords/master_password_check.h"
#include "passwords/password_table_open.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "screen_layout/colour_setup.h"
#include "share_floor.h"
#include "syscall_count.h"

namespace {

namespace fs = std::filesystem;
using varn::bench::SyscallTally;

constexpr int kRuns = 15;
constexpr const char* kNote = "A note saved on the run's own context.";

// One station on a drive holding the demo suite.
struct Station {
  explicit Station(const fs::path& drive)
      : term(clock),
        platform(term, clock, tones, varn::bench::settings_for(drive)),
        program(platform) {
    program.theme.colours = varn::colour_table();
    platform.tables.set_exclusive(false);
    varn::wire_subsystems(program);
    varn::register_error_procedures(program.platform, program.theme, program.error_report,
                                    program.subsystems);
    program.session.signed_in_user = "MASTER";
    modules.build_and_load(platform);
  }
  varn::FakeClock clock;
  varn::HeadlessTerminal term;
  varn::RecordingToneSink tones;
  varn::Platform platform;
  varn::Program program;
  varn::ModuleTable modules;
};

using Clock = std::chrono::steady_clock;

// The figures of one operation on one side: the times of kRuns runs in
// milliseconds, and the calls of one more.
struct Figures {
  std::vector<double> ms;
  std::optional<SyscallTally> calls;
};
// An operation's figures for varnpas and for the floor.
struct Operation {
  Figures program, floor;
};
struct Side {
  Operation install, sign_in, help_open, note_save;
};

[[noreturn]] void fail(const char* what, int run, const fs::path& where) {
  std::fprintf(stderr, "share_bench: %s failed (run %d) in %s\n", what, run, where.c_str());
  std::exit(1);
}

// One operation as measured: prepare (not measured) readies run number run,
// op is the operation, done (not measured) tells whether it did its work.
struct Steps {
  std::function<void(int run)> prepare = [](int) {};
  std::function<bool(int run)> op;
  std::function<bool(int run)> done = [](int) { return true; };
};

// Runs the operation kRuns times timed, then once counted; aborts on a run
// that fails, so that no figure stands for work not done.
void measure_runs(const varn::bench::SyscallCounter& counter, Figures& into, const char* what,
                  const fs::path& where, const Steps& steps) {
  for (int run = 0; run <= kRuns; ++run) {
    steps.prepare(run);
    bool ok = false;
    if (run == kRuns) {
      into.calls = counter.count([&] { ok = steps.op(run); });
    } else {
      const auto start = Clock::now();
      ok = steps.op(run);
      into.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (!ok || !steps.done(run)) fail(what, run, where);
  }
}

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void copy_help_files(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const char* ext : {".DBF", ".DBT", ".NTX"})
    fs::copy_file(from / (std::string("VARNHELP") + ext), to / (std::string("VARNHELP") + ext),
                  fs::copy_options::overwrite_existing);
}

Side measure(const fs::path& parent, const varn::bench::SyscallCounter& counter) {
  varn::testing::TempDir drive(parent, "varn-share-bench");
  varn::testing::TempDir floor_drive(parent, "varn-share-floor");
  const std::string maker = std::string(VARN_BINARY_DIR) + "/varnpas-demo-suite --manual '" + VARN_SOURCE_DIR +
                            "/demo/VARNPAS.DOC' '" + drive.path().string() + "'";
  if (std::system(maker.c_str()) != 0) fail("varnpas-demo-suite", 0, drive.path());
  Station s(drive.path());
  varn::db::WorkAreas& t = s.platform.tables;
  Side side;

  // The first note builds the help index (the demo suite has none): not measured.
  s.term.type("x", "first", varn::key::kCtrlW);
  varn::run_context_help(s.platform, s.program.theme, s.program.session, "WARMUP", 0, "");

  auto module_of = [](int run) { return "MOD" + std::to_string(run); };
  measure_runs(
      counter, side.install.program, "install", drive.path(),
      {[&](int run) { fs::create_directory(drive.path() / module_of(run)); },
       [&](int run) {
         const std::string directory = "\\" + module_of(run) + "\\";
         s.modules.store_directory(s.platform, run % varn::ModuleTable::kModules + 1, directory);
         const bool ok = varn::open_password_table(s.platform, directory);
         t.close_all();
         return ok;
       },
       [&](int run) { return fs::exists(drive.path() / module_of(run) / "VARNPAS.CFG"); }});
  measure_runs(counter, side.sign_in.program, "sign-in", drive.path(), {.op = [&](int run) {
                 const bool ok = t.use("\\" + module_of(run) + "\\VARNPAS.CFG", false) &&
                                 varn::master_password_matches(s.platform, "VARN");
                 t.close_all();
                 return ok;
               }});
  measure_runs(counter, side.help_open.program, "help open", drive.path(),
               {[&](int) { s.term.type(varn::key::kEscape); },
                [&](int) {
                  varn::run_context_help(s.platform, s.program.theme, s.program.session, "WARMUP",
                                         0, "");
                  return true;
                },
                [&](int) { return s.term.pending() == 0; }});
  auto help_records = [&] {
    t.select(9);
    t.use("\\VARN\\VARNHELP", false);
    const uint32_t n = t.reccount();
    t.close();
    t.select(1);
    return n;
  };
  uint32_t records_before = 0;
  measure_runs(
      counter, side.note_save.program, "note save", drive.path(),
      {[&](int) {
         s.term.type("x", kNote, varn::key::kCtrlW);
         records_before = help_records();
       },
       [&](int run) {
         varn::run_context_help(s.platform, s.program.theme, s.program.session,
                                "NOTE" + std::to_string(run), 0, "");
         return true;
       },
       [&](int) { return s.term.pending() == 0 && help_records() == records_before + 1; }});

  // The floor, on the same side, on files as varnpas made them.
  const std::string table = read_whole(drive.path() / "MOD0" / "VARNPAS.CFG");
  const std::string dat = read_whole(drive.path() / "VARN.DAT");
  const fs::path varn_dat = floor_drive.path() / "VARN.DAT";
  fs::copy_file(drive.path() / "VARN.DAT", varn_dat);
  const fs::path help_dir = floor_drive.path() / "VARN";
  copy_help_files(drive.path() / "VARN", help_dir);
  const fs::path floor_root = floor_drive.path();
  measure_runs(counter, side.install.floor, "floor install", floor_root,
               {[&](int run) { fs::create_directory(floor_root / module_of(run)); },
                [&](int run) {
                  return floor_install((floor_root / module_of(run)).c_str(), table.data(),
                                       table.size(), varn_dat.c_str(), dat.data(), dat.size()) == 0;
                }});
  measure_runs(counter, side.sign_in.floor, "floor sign-in", floor_root, {.op = [&](int run) {
                 return floor_sign_in((floor_root / module_of(run) / "VARNPAS.CFG").c_str()) == 0;
               }});
  const std::string warmup_key = varn::help_key(s.program.session.module_name, "WARMUP", "");
  measure_runs(counter, side.help_open.floor, "floor help open", floor_root, {.op = [&](int) {
                 return floor_help_open(help_dir.c_str(), warmup_key.data(), warmup_key.size()) ==
                        0;
               }});
  std::string floor_key;
  measure_runs(counter, side.note_save.floor, "floor note save", floor_root,
               {[&](int run) {
                  floor_key =
                      varn::help_key(s.program.session.module_name, "FLOOR" + std::to_string(run), "");
                },
                [&](int) {
                  return floor_note_save(help_dir.c_str(), floor_key.data(), floor_key.size(),
                                         kNote, std::string(kNote).size()) == 0;
                }});
  return side;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string calls_text(const std::optional<SyscallTally>& t) {
  if (!t) return "-";
  return std::to_string(t->total());
}

// The calls by kind, the rest as "other".
std::string kinds_text(const std::optional<SyscallTally>& t) {
  if (!t) return "";
  const long stat =
      t->of({"newfstatat", "fstat", "stat", "lstat", "statx", "access", "faccessat", "faccessat2"});
  const long dirs = t->of({"getdents64", "getdents"});
  const long locks = t->of({"fcntl"});
  const long reads = t->of({"pread64", "read", "readv", "preadv"});
  const long writes = t->of({"pwrite64", "write", "writev", "pwritev"});
  const long opens = t->of({"openat", "open"});
  const long syncs = t->of({"fdatasync", "fsync"});
  char text[160];
  std::snprintf(text, sizeof text,
                "stat %ld dir %ld lock %ld read %ld write %ld open %ld sync %ld other %ld", stat,
                dirs, locks, reads, writes, opens, syncs,
                t->total() - stat - dirs - locks - reads - writes - opens - syncs);
  return text;
}

}  // namespace

int main() {
  const char* share = std::getenv("VARN_SHARE_DIR");
  if (share == nullptr) {
    std::printf(
        "share_bench: no share mounted (VARN_SHARE_DIR): run it as\n"
        "  bash tests/share/with_smb_share.sh build-bench/bench/share_bench\n");
    return 0;
  }
  const varn::bench::SyscallCounter counter(varn::bench::work_dir());
  if (!counter.available()) std::printf("share_bench: no strace here: the calls are not counted\n");
  const Side local = measure(varn::bench::work_dir(), counter);
  const Side remote = measure(share, counter);
  std::printf("medians of %d runs, ms; share min-max; calls of one run (strace -c)\n", kRuns);
  std::printf("%-10s %8s %8s %8s %15s %9s %9s %7s %7s\n", "operation", "local", "share", "floor",
              "share min-max", "/floor", "/local", "calls", "floor");
  auto row = [&](const char* name, const Operation Side::*op) {
    const Operation& l = local.*op;
    const Operation& r = remote.*op;
    const double ml = median(l.program.ms), mr = median(r.program.ms), mf = median(r.floor.ms);
    const auto [lo, hi] = std::minmax_element(r.program.ms.begin(), r.program.ms.end());
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", *lo, *hi);
    std::printf("%-10s %8.3f %8.3f %8.3f %15s %8.1fx %8.1fx %7s %7s\n", name, ml, mr, mf, spread,
                mr / mf, mr / ml, calls_text(r.program.calls).c_str(),
                calls_text(r.floor.calls).c_str());
  };
  row("install", &Side::install);
  row("sign-in", &Side::sign_in);
  row("help open", &Side::help_open);
  row("note save", &Side::note_save);
  std::printf("\ncalls on the share by kind (varnpas / floor)\n");
  for (const auto& [name, op] :
       {std::pair{"install", &Side::install}, std::pair{"sign-in", &Side::sign_in},
        std::pair{"help open", &Side::help_open}, std::pair{"note save", &Side::note_save}}) {
    std::printf("%-10s %s\n%-10s %s\n", name, kinds_text((remote.*op).program.calls).c_str(), "",
                kinds_text((remote.*op).floor.calls).c_str());
  }
  return 0;
}
