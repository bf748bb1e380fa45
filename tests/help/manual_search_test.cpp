// The search in windows sliced from large blocks finds what reading each
// window from the file finds: the same answer, the same read buffer, the
// manual at the same place.
#include "help/manual_search.h"

#include <gtest/gtest.h>

#include <random>

#include "support/help_fixture.h"
#include "platform/values/ascii_text.h"

namespace varn::testing {
namespace {

// What a search leaves behind. The position counts as much as the answer, because the viewer reads
// on from there; the defaulted comparison takes in all three fields.
struct Outcome {
  bool found = false;
  std::string buffer;
  int64_t position = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// GoogleTest finds this by argument-dependent lookup when it reports a failed comparison.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << (o.found ? "found" : "not found") << " at " << o.position << ", buffer "
      << ::testing::PrintToString(o.buffer.substr(0, 24)) << "...";
}

// The search as the viewer did it before the blocks: every window one read
// of the file.
bool search_window_by_window(ManualFile& manual, const WindowSearch& text, int64_t wrap_end,
                             std::string& buffer) {
  // Tests the whole buffer, not just the n bytes read: after a short read the tail still holds
  // older bytes, and a match there counts.
  auto found = [&] { return text.in(buffer.data(), buffer.size()); };
  int64_t n = manual.read(buffer.data(), kWindow);
  // A full window without a hit steps back 80 bytes before the next read, so windows begin 432
  // bytes apart. A short read means the end of the file.
  while (n == kWindow && !found()) {
    manual.seek(-kWindowOverlap, LowFiles::from_current);
    n = manual.read(buffer.data(), kWindow);
  }
  if (!found()) {
    manual.seek(0);
    int64_t at = 0;
    n = manual.read(buffer.data(), kWindow);
    // at is the start of the window now in the buffer, tested before the next read. The last
    // window may therefore begin past wrap_end: with wrap_end 100 the window at 432 is still read.
    while (n == kWindow && !found() && at < wrap_end) {
      at = manual.seek(-kWindowOverlap, LowFiles::from_current);
      n = manual.read(buffer.data(), kWindow);
    }
  }
  return found();
}

class ManualSearchTest : public HelpTest {
 protected:
  struct Search {
    std::string text;
    int64_t from, wrap_end;
    // Must be one window long, since each read may write kWindow bytes into it. Its old contents
    // are searched when the first read gets nothing, as from past the end.
    std::string buffer_before = std::string(kWindow, ' ');
  };

  template <typename F>
  Outcome run(const Search& s, F search) {
    // The file is opened anew for each run, so neither search starts where the other stopped.
    ManualFile manual(platform.files, platform.files.open("VARNPAS.DOC", LowFiles::read_only));
    manual.seek(s.from);
    Outcome out;
    out.buffer = s.buffer_before;
    out.found = search(manual, WindowSearch(s.text), s.wrap_end, out.buffer);
    out.position = manual.position();
    return out;
  }
  Outcome window_by_window(const Search& s) {
    return run(s, [&](ManualFile& m, const WindowSearch& t, int64_t w, std::string& b) {
      return search_window_by_window(m, t, w, b);
    });
  }
  Outcome in_blocks(const Search& s, size_t block_bytes) {
    return run(s, [&](ManualFile& m, const WindowSearch& t, int64_t w, std::string& b) {
      return search_windows(m, t, w, b, block_bytes);
    });
  }
  void manual(const std::string& bytes) { write_bytes(drive / "VARNPAS.DOC", bytes); }
};

TEST_F(ManualSearchTest, TrickyPlacesGiveTheSameAnswerBufferAndPosition) {
  const std::string filler(3000, 'x');
  std::string long_text;  // longer than the overlap: it may lie whole in no window
  for (int i = 0; i < 200; ++i) long_text += "Ab"[i % 2];
  // Windows are 512 bytes long and 432 apart. In the last two cases the text lies at byte 3000,
  // inside the window from 2592. The window before that begins at 2160: with wrap_end 2160 the
  // walk stops there and misses, with 2161 it reads one more window and hits.
  struct Case {
    const char* what;
    std::string manual;
    Search search;
  } cases[] = {
      {"across the first window's end", filler.substr(0, 508) + "NeedLe" + filler, {"needle", 0, 0}},
      {"across the overlap of two later windows", filler.substr(0, 1370) + "needle" + filler, {"NEEDLE", 0, 0}},
      {"at the very end, in a short last window", filler + "nEEDLE", {"needle", 0, 0}},
      {"at the very end of a full last window", filler.substr(0, 512 + 432 * 4 - 6) + "Needle", {"needle", 0, 0}},
      {"in the stale tail of a short last read", filler.substr(0, 864 + 100),
       {"xxxxQ", 0, 0, std::string(300, ' ') + "xxxxQ" + std::string(207, ' ')}},
      {"only before the reading position", "needle" + filler + filler, {"needle", 4000, 4000}},
      {"before the reading position, past the wrap end", filler + "needle" + filler, {"needle", 4000, 100}},
      {"nowhere", filler + filler, {"needle", 1000, 1000}},
      {"from before the start", "needle" + filler, {"needle", -1536, -1536}},
      {"from past the end", "needle" + filler, {"needle", 9000, 9000}},
      {"a manual shorter than a window", "tiny NEEDLE", {"needle", 0, 0}},
      {"letters only fold: no match for other bytes", filler + "\xFE Chapter" + filler, {"\xDE CHAPTER", 0, 0}},
      {"bytes the case bit confuses", filler + "\x40\x5B\x7B\x60" + filler, {"`{[@", 0, 0}},
      {"longer than the overlap: across two windows' boundary, then whole in one",
       filler.substr(0, 420) + long_text + filler.substr(0, 1380) + long_text + filler, {long_text, 0, 0}},
      {"longer than the overlap, only across boundaries", filler.substr(0, 420) + long_text + filler,
       {long_text, 0, 0}},
      {"the wrap ends inside a block of whole windows", filler + filler + "needle" + filler,
       {"needle", 7000, 5000}},
      {"the wrap ends where the window before the one that holds it begins", filler + "needle" + filler,
       {"needle", 5000, 2160}},
      {"the wrap ends just after that", filler + "needle" + filler, {"needle", 5000, 2161}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manual(c.manual);
    const Outcome expected = window_by_window(c.search);
    // Blocks of 512 and 700 have room for one window, 1000 for two (512 + 432 = 944) and 4096 for
    // nine, so block ends fall at different places among the windows.
    for (size_t block : {size_t{512}, size_t{700}, size_t{1000}, size_t{4096}, kReadBlock})
      EXPECT_EQ(in_blocks(c.search, block), expected) << "block of " << block;
  }
}

TEST_F(ManualSearchTest, RandomManualsGiveTheSameAnswerBufferAndPosition) {
  // The fixed seed repeats the same rounds on each run, and the trace names the round that failed.
  std::mt19937 random(20260514);
  auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string bytes(static_cast<size_t>(uniform(0, 6000)), ' ');
    for (char& c : bytes) c = "abAB \r\n"[uniform(0, 6)];
    // Short texts, and one longer than the overlap, planted in either case.
    std::string text = uniform(0, 1) ? "abba" : "BaAb a";
    if (round % 3 == 0) {
      text.clear();
      for (int i = 0; i < 120; ++i) text += "ab "[uniform(0, 2)];
    }
    const int hits = static_cast<int>(uniform(0, 2));
    // A text as long as the manual or longer is not planted; the subtraction below would wrap
    // round for a longer one.
    for (int h = 0; h < hits && bytes.size() > text.size(); ++h) {
      std::string planted = text;
      for (char& c : planted)
        if (uniform(0, 1)) c = ascii_upper(c);
      bytes.replace(static_cast<size_t>(uniform(0, static_cast<int64_t>(bytes.size() - text.size()))),
                    text.size(), planted);
    }
    manual(bytes);
    const int64_t size = static_cast<int64_t>(bytes.size());
    // Both places may lie up to 600 bytes before the start or past the end, more than one window
    // either way.
    const Search s{text, uniform(-600, size + 600), uniform(-600, size + 600)};
    const Outcome expected = window_by_window(s);
    EXPECT_EQ(in_blocks(s, static_cast<size_t>(uniform(512, 3000))), expected);
    EXPECT_EQ(in_blocks(s, kReadBlock), expected);
  }
}

}  // namespace
}  // namespace varn::testing
