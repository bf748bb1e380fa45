// bench-library: varn_prog_shell
// The manual viewer's search on a 100 MB manual whose only hit is at its
// end: F5, the find field, the text, Enter, then Esc, the whole viewer as a
// user drives it (the chapter list from the table of contents at the start,
// the search in 512-byte windows from the reading position to the end).
//   ShowdocSearch  counter peak_rss_mb (goal under 16)
//   GrepCount      grep -i -c (C locale) for the same text in the same file
//                  (goal: ShowdocSearch within 2.5 times of it)
// Run with --benchmark_repetitions=5 and read the medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "help/showdoc.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "screen/colour_variables.h"
#include "shell/program.h"

namespace {

using namespace varn;
using namespace varn::bench;

constexpr size_t kManualBytes = 100u << 20;
constexpr const char* kNeedle = "Closing words of the manual";

// VARNPAS.DOC: a title, a table of contents, 100 MB of lines of text and,
// at the end, the only line that holds the needle. Written in blocks.
const std::filesystem::path& manual() {
  static const std::filesystem::path file = [] {
    const auto path = work_dir() / "VARNPAS.DOC";
    std::ofstream out(path, std::ios::binary);
    std::string head = "The manual\r\n" + std::string(200, '=') + "\r\nTABLE OF CONTENTS\r\n";
    for (int i = 1; i <= 20; ++i) head += "  " + std::to_string(i) + " ........ CHAPTER " + std::to_string(i) + "\r\n";
    out << head;
    std::string block;
    size_t written = head.size();
    unsigned line = 0;
    while (written < kManualBytes) {
      block += "Line " + std::to_string(++line) +
               ": the password table of each module lives in its directory.\r\n";
      if (block.size() >= (1u << 20)) {
        out << block;
        written += block.size();
        block.clear();
      }
    }
    out << block << kNeedle << "\r\n";
    return path;
  }();
  return file;
}

void ShowdocSearch(benchmark::State& state) {
  manual();
  FakeClock clock;
  HeadlessTerminal term(clock);
  RecordingToneSink tones;
  Platform platform(term, clock, tones, settings_for(work_dir()));
  Program program(platform);
  program.colours = colour_table();
  for (auto _ : state) {
    HelpCall call;
    // A millisecond apart, as typed: the type-ahead ring holds 15 keys.
    auto due = clock.now();
    auto key_at = [&](int code) { term.at(due += std::chrono::milliseconds(1), code); };
    for (int code : {key::kF5, key::kEnter, key::kCtrlY}) key_at(code);
    for (const char* c = kNeedle; *c; ++c) key_at(static_cast<unsigned char>(*c));
    for (int code : {key::kEnter, int{'x'}, key::kEscape}) key_at(code);
    SHOWDOC(program, call);
    if (term.pending() != 0) state.SkipWithError("the viewer did not take every key");
  }
  bool shown = false;
  for (int r = 1; r < 25 && !shown; ++r) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += static_cast<char>(term.frame().at(r, c).glyph);
    shown = row.find("Closing words") != std::string::npos;
  }
  // The last screen shown before Esc holds the window that was found.
  if (!shown) state.SkipWithError("the text found was not shown");
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(ShowdocSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void GrepCount(benchmark::State& state) {
  const std::string cmd = std::string("LC_ALL=C grep -i -c '") + kNeedle + "' '" + manual().string() + "'";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE* p = ::popen(cmd.c_str(), "r");
    char out[64] = {};
    if (!p || !std::fgets(out, sizeof out, p) || std::atoi(out) != 1) state.SkipWithError("grep found no line");
    if (p) ::pclose(p);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(GrepCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
