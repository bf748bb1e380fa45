/*
 * Pins the byte layout of a memory-variable file by comparing hand-built bytes with what
 * encode_variables writes and decode_variables reads. An entry is a 32-byte header followed by its
 * value, and the byte 0x1A closes the file. The helpers also let a test feed the reader bytes the
 * writer would not produce, such as damaged entries and short tails.
 */
#include "platform/files/variable_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace varn {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_view_literals;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One entry header: name (NUL-padded to 11), type byte, the two length bytes.
Bytes header(std::string_view name, uint8_t type, uint8_t low, uint8_t high) {
  Bytes h(32, 0);
  std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 11));
  h[11] = type;
  h[16] = low;
  h[17] = high;
  return h;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes le_double(double d) {
  Bytes out(8);
  std::memcpy(out.data(), &d, 8);  // the build machines are little-endian, as the file is
  return out;
}

MemoryVariable text(std::string name, std::string value) { return {std::move(name), std::move(value)}; }

TEST(VariableFile, ADirectorySettingIsFortyTwoBytes) {
  // The value is 9 characters plus a NUL, hence the length 0x0A; 32 + 10 makes 42 bytes, and the
  // end mark adds one.
  const Bytes encoded = encode_variables({text("E_VARNINV", "\\VARNINV\\")});
  const Bytes expected = header("E_VARNINV", 0xC3, 0x0A, 0x00) + bytes("\\VARNINV\\") + Bytes{0, 0x1A};
  EXPECT_EQ(encoded, expected);
  EXPECT_EQ(encoded.size(), 42u + 1u);
}

TEST(VariableFile, AnEmptyTextHasLengthFieldOneAndOneNul) {
  EXPECT_EQ(encode_variables({text("e_varnx", "")}), (header("E_VARNX", 0xC3, 1, 0) + Bytes{0, 0x1A}));
  EXPECT_EQ(encode_variables({}), Bytes{0x1A});
}

TEST(VariableFile, EveryTypeComesBackAsWritten) {
  // The 300 characters and their NUL make 301, or 0x012D, so E_LONG needs both length bytes.
  const std::vector<MemoryVariable> written = {
      text("E_VARNMENU", "\\VARN\\"),
      text("E_LONG", std::string(300, 'x')),  // length over one byte
      {"COUNT", 1234.5, 10, 2, 'N'},
      {"TODAY", Date::from_ymd(2026, 12, 20), 0, 0, 'D'},
      {"NODATE", Date{}, 0, 0, 'D'},
      {"YES", true, 0, 0, 'L'},
      {"NO", false, 0, 0, 'L'},
  };
  auto read = decode_variables(encode_variables(written));
  ASSERT_TRUE(read) << read.status().to_string();
  ASSERT_EQ(read->size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].name);
    EXPECT_EQ((*read)[i].name, written[i].name);
    EXPECT_EQ((*read)[i].value, written[i].value);
    EXPECT_EQ((*read)[i].type, written[i].type);
    EXPECT_EQ((*read)[i].width, written[i].width);
    EXPECT_EQ((*read)[i].decimals, written[i].decimals);
  }
}

TEST(VariableFile, ReadingFollowsTheFileNotTheWriter) {
  // The first name field ends in a NUL and a j, and the j has to be dropped. Its length 3 covers
  // a, b and a last byte that is discarded although it is not NUL. The day loses its fraction, and
  // the 11-character name is cut to 10. A zero length takes no value bytes, or the end mark after
  // NONE would be swallowed.
  const Bytes file =
      header("e_varnpos\0junk"sv, 0x43, 3, 0) + bytes("ab") + Bytes{'!'} +  // bit 7 clear; n-1 bytes
      header("E_X YZ", 0xCC, 1, 0) + Bytes{7} +                           // name ends at the blank
      header("DAY", 0xC4, 1, 0) + le_double(2461395.75) +                 // whole day number
      header("ABCDEFGHIJK", 0xC3, 1, 0) + Bytes{0} +                      // no NUL in 11 bytes
      header("NONE", 0xC3, 0, 0) +                                        // length field 0
      Bytes{0x1A} + header("AFTER", 0xC3, 1, 0) + Bytes{0};               // after the end mark
  auto read = decode_variables(file);
  ASSERT_TRUE(read) << read.status().to_string();
  ASSERT_EQ(read->size(), 5u);
  EXPECT_EQ((*read)[0].name, "E_VARNPOS");
  EXPECT_EQ((*read)[0].value, Value(std::string("ab")));
  EXPECT_EQ((*read)[1].name, "E_X");
  EXPECT_EQ((*read)[1].value, Value(true));
  EXPECT_EQ((*read)[2].value, Value(Date::from_julian(2461395)));
  EXPECT_EQ((*read)[3].name, "ABCDEFGHIJ");
  EXPECT_EQ((*read)[4].value, Value(std::string()));
}

TEST(VariableFile, AnEntryWhoseNameBeginsWithTheEndMarkIsReadAndTheEntriesAfterIt) {
  // Here 0x1A is the first byte of a full header with a known type at byte 11. In the test above,
  // byte 11 counted from the end mark is 0, so a reader that looks at the first byte alone cannot
  // tell the two apart.
  const Bytes file = header("\x1A\x01\xFE"sv, 0xC3, 3, 0) + bytes("ab") + Bytes{0} +
                     header("E_VARNGL", 0xC3, 4, 0) + bytes("\\G\\") + Bytes{0} + Bytes{0x1A};
  auto read = decode_variables(file);
  ASSERT_TRUE(read) << read.status().to_string();
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].name, "\x1A\x01\xFE");
  EXPECT_EQ((*read)[1].name, "E_VARNGL");
  EXPECT_EQ((*read)[1].value, Value(std::string("\\G\\")));
  // Offset 70 of the 72 bytes is the second value's NUL; its entry starts at 35, after the first
  // entry's 32 + 3 bytes.
  EXPECT_EQ(entry_start(file, file.size() - 2), file.size() - 1 - 32 - 4);
}

TEST(VariableFile, ShortTailsEndTheFile) {
  // 31 is the longest tail that cannot hold a header. No end mark is present, yet the entry before
  // the tail is kept.
  for (size_t tail : {0u, 1u, 31u}) {
    SCOPED_TRACE(tail);
    auto read = decode_variables(header("A", 0xCC, 1, 0) + Bytes{1} + Bytes(tail, 'Q'));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1u);
  }
}

TEST(VariableFile, DamagedFilesAreCorruptionNotACrash) {
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  // NaN and 1e300 fit no integer, and converting them to one is undefined in C++, so the range has
  // to be checked on the double. In the last case the good entry A does not rescue the read: the
  // whole result is an error naming B.
  const Case cases[] = {
      {"text length past the end", header("E_VARNAP", 0xC3, 0x0A, 0) + bytes("\\VARN"), "runs past the end"},
      {"huge text length", header("E_VARNAP", 0xC3, 0xFF, 0xFF) + Bytes(40, 'x'), "65535 bytes"},
      {"number cut short", header("N", 0xCE, 10, 2) + Bytes(7, 0), "runs past the end"},
      {"date cut short", header("D", 0xC4, 1, 0) + Bytes(3, 0), "runs past the end"},
      {"logical missing", header("L", 0xCC, 1, 0), "runs past the end"},
      {"date not a number", header("D", 0xC4, 1, 0) + le_double(std::nan("")), "date out of range"},
      {"date beyond any calendar", header("D", 0xC4, 1, 0) + le_double(1e300), "date out of range"},
      {"unknown type", header("E_EXTRA", 0xC1, 4, 0) + bytes("abc") + Bytes{0}, "unknown type 193"},
      {"after a good entry", header("A", 0xCC, 1, 0) + Bytes{1} + header("B", 0xC3, 9, 0), "variable B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = decode_variables(c.file);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.status().is_corruption());
    EXPECT_THAT(read.status().message(), ::testing::HasSubstr(c.message));
  }
}

TEST(VariableFile, WritingCutsWhatTheFormatCannotHold) {
  const std::vector<MemoryVariable> written = {
      {"E_NOTHING", Value{}},
      text("E_VERYLONGNAME", "x"),
      text("BIG", std::string(70000, 'b')),
  };
  auto read = decode_variables(encode_variables(written));
  ASSERT_TRUE(read) << read.status().to_string();
  // E_NOTHING is left out, so three variables come back as two. Two length bytes hold at most
  // 65535, NUL included, which leaves 65534 of the 70000 characters.
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].name, "E_VERYLONG");
  EXPECT_EQ(std::get<std::string>((*read)[1].value).size(), 65534u);
}

}  // namespace
}  // namespace varn
