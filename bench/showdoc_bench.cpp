// The manual viewer's search on a 100 MB manual whose only hit is at its
// end: F5, the find field, the text, Enter, then Esc, the whole viewer as a
// user drives it (the chapter list from the table of contents at the start,
// the search in 512-byte windows from the reading position to the end).
//   ShowdocSearch     counter peak_rss_mb (goal under 16)
//   GrepCount         grep -i -c (C locale) for the same text in the same file
//   SearchToGrepRatio nine runs of each, alternating: the medians of both
//                     and ratio, the search's median over grep's (goal: at
//                     most 1 in every run of this program)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "help/manual_viewer.h"
#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "screen_layout/colour_setup.h"
#include "session/session.h"
#include "session/theme.h"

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

// The viewer as a user drives it, on its own terminal and clock.
class Viewing {
 public:
  Viewing()
      : term_(clock_),
        platform_(term_, clock_, tones_, settings_for(work_dir())),
        theme_(platform_.screen) {
    manual();
    theme_.colours = colour_table();
  }

  // One search; returns false when the viewer left keys or showed no hit.
  bool search() {
    HelpCall call;
    // A millisecond apart, as typed.
    auto due = clock_.now();
    auto key_at = [&](int code) { term_.at(due += std::chrono::milliseconds(1), code); };
    for (int code : {key::kF5, key::kEnter, key::kCtrlY}) key_at(code);
    for (const char* c = kNeedle; *c; ++c) key_at(static_cast<unsigned char>(*c));
    for (int code : {key::kEnter, int{'x'}, key::kEscape}) key_at(code);
    show_manual(platform_, theme_, session_, call);
    while (platform_.keyboard.inkey() != 0) {
    }  // the keys the viewer queued for the note editor
    return term_.pending() == 0 && shown();
  }

 private:
  // The last screen shown before Esc holds the window that was found.
  bool shown() const {
    for (int r = 1; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) row += static_cast<char>(term_.frame().at(r, c).glyph);
      if (row.find("Closing words") != std::string::npos) return true;
    }
    return false;
  }

  FakeClock clock_;
  HeadlessTerminal term_;
  RecordingToneSink tones_;
  Platform platform_;
  Theme theme_;
  Session session_;
};

// One grep -i -c over the manual; false when it did not count one line.
bool grep_count() {
  const std::string cmd = std::string("LC_ALL=C grep -i -c '") + kNeedle + "' '" + manual().string() + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  char out[64] = {};
  const bool one = p && std::fgets(out, sizeof out, p) && std::atoi(out) == 1;
  if (p) ::pclose(p);
  return one;
}

template <typename F>
double seconds(F f, bool& ok) {
  const auto t0 = std::chrono::steady_clock::now();
  ok = f() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void ShowdocSearch(benchmark::State& state) {
  Viewing viewing;
  for (auto _ : state) {
    if (!viewing.search()) state.SkipWithError("the viewer did not take every key or show the hit");
  }
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(ShowdocSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void GrepCount(benchmark::State& state) {
  for (auto _ : state) {
    bool ok = true;
    state.SetIterationTime(seconds(grep_count, ok));
    if (!ok) state.SkipWithError("grep found no line");
  }
}
BENCHMARK(GrepCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void SearchToGrepRatio(benchmark::State& state) {
  constexpr int kRuns = 9;
  Viewing viewing;
  for (auto _ : state) {
    std::vector<double> search_s, grep_s;
    bool ok = true;
    for (int i = 0; i < kRuns; ++i) {
      search_s.push_back(seconds([&] { return viewing.search(); }, ok));
      grep_s.push_back(seconds(grep_count, ok));
    }
    if (!ok) state.SkipWithError("a search or a grep missed the line");
    state.counters["search_ms"] = median(search_s) * 1e3;
    state.counters["grep_ms"] = median(grep_s) * 1e3;
    state.counters["ratio"] = median(search_s) / median(grep_s);
  }
  state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(SearchToGrepRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
