// The suite on an SMB share against the same on the local disk: an install
// (FOPENPAS making a module's password table), a sign-in (the table opened
// and F_GETPAS finding the master record) and a note save (VARNHELP on a
// new context: a record appended to the help table, its note written to the
// memo file, its key inserted in the index). Each is timed kRuns times in a
// demo suite on each side; the medians and their ratio (share / local) are
// printed. The share is the one tests/share/with_smb_share.sh mounts:
//
//   bash tests/share/with_smb_share.sh build/bench/share_bench
//
// Without it (no VARN_SHARE_DIR) the benchmark says so and measures nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "error_handling/error_procedures.h"
#include "help/varnhelp.h"
#include "passwords/f_getpas.h"
#include "passwords/fopenpas.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "program/program.h"
#include "screen_conventions/colorset.h"
#include "shell/subsystems.h"

namespace {

constexpr int kRuns = 15;

// One station on a drive holding the demo suite.
struct Station {
  explicit Station(const std::filesystem::path& drive)
      : term(clock), platform(term, clock, tones, varn::bench::settings_for(drive)), program(platform) {
    program.colours = varn::colour_table();
    platform.tables.set_exclusive(false);
    varn::wire_subsystems(program);
    varn::register_error_procedures(program);
    program.signed_in_user = "MASTER";
  }
  varn::FakeClock clock;
  varn::HeadlessTerminal term;
  varn::RecordingToneSink tones;
  varn::Platform platform;
  varn::Program program;
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The three operations in a fresh demo suite under parent; their times in
// milliseconds, kRuns of each. Aborts on an operation that fails, so that no
// figure stands for work not done.
struct Times {
  std::vector<double> install, sign_in, note_save;
};
Times measure(const std::filesystem::path& parent) {
  varn::bench::ScratchDir drive(parent, "varn-share-bench");
  const std::string maker = std::string(VARN_BINARY_DIR) + "/varnpas-demo-suite '" + drive.path().string() + "'";
  if (std::system(maker.c_str()) != 0) {
    std::fprintf(stderr, "share_bench: varnpas-demo-suite failed in %s\n", drive.path().c_str());
    std::exit(1);
  }
  Station s(drive.path());
  varn::db::WorkAreas& t = s.platform.tables;
  auto fail = [&](const char* what, int run) {
    std::fprintf(stderr, "share_bench: %s failed (run %d) in %s\n", what, run, drive.path().c_str());
    std::exit(1);
  };
  auto timed = [](const std::function<bool()>& op, std::vector<double>& into) {
    const auto start = Clock::now();
    const bool ok = op();
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return ok;
  };
  // The first note builds the help index (the demo suite has none): not measured.
  s.term.type("x", "first", varn::key::kCtrlW);
  varn::VARNHELP(s.program, "WARMUP", 0, "");

  Times times;
  for (int run = 0; run < kRuns; ++run) {
    const std::string module = "MOD" + std::to_string(run);
    std::filesystem::create_directory(drive.path() / module);
    const std::string directory = "\\" + module + "\\";
    if (!timed([&] { return varn::FOPENPAS(s.program, directory); }, times.install)) fail("install", run);
    t.close_all();
    if (!timed(
            [&] {
              const bool ok = t.use(directory + "VARNPAS.CFG", false) && varn::F_GETPAS(s.program, "VARN");
              t.close_all();
              return ok;
            },
            times.sign_in))
      fail("sign-in", run);
    s.term.type("x", "A note saved on the run's own context.", varn::key::kCtrlW);
    const uint32_t before = [&] {
      t.select(9);
      t.use("\\VARN\\VARNHELP", false);
      const uint32_t n = t.reccount();
      t.close();
      t.select(1);
      return n;
    }();
    timed(
        [&] {
          varn::VARNHELP(s.program, "NOTE" + std::to_string(run), 0, "");
          return true;
        },
        times.note_save);
    t.select(9);
    t.use("\\VARN\\VARNHELP", false);
    const bool added = t.reccount() == before + 1;
    t.close();
    t.select(1);
    if (!added) fail("note save", run);
  }
  return times;
}

}  // namespace

int main() {
  const char* share = std::getenv("VARN_SHARE_DIR");
  if (share == nullptr) {
    std::printf("share_bench: no share mounted (VARN_SHARE_DIR): run it as\n"
                "  bash tests/share/with_smb_share.sh build/bench/share_bench\n");
    return 0;
  }
  const Times local = measure(varn::bench::work_dir());
  const Times remote = measure(share);
  std::printf("%-10s %12s %12s %8s   (median of %d runs)\n", "operation", "local ms", "share ms", "ratio",
              kRuns);
  auto row = [](const char* name, const std::vector<double>& l, const std::vector<double>& r) {
    const double ml = median(l), mr = median(r);
    std::printf("%-10s %12.3f %12.3f %8.1f\n", name, ml, mr, mr / ml);
  };
  row("install", local.install, remote.install);
  row("sign-in", local.sign_in, remote.sign_in);
  row("note save", local.note_save, remote.note_save);
  return 0;
}
