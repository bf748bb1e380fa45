// The bytes varnpas writes for a password table, against a file built by
// hand from the stored format.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/db/db_fixture.h"
#include "platform/db/work_area.h"
#include "support/test_bytes.h"

namespace varn::db {
namespace {

using varn::testing::pad;

using testing::DbBench;
using testing::password_fields;
using testing::read_bytes;


// Header, descriptors, terminator, records and the end byte, byte by byte.
std::string hand_built(const std::vector<std::string>& records) {
  // The first 32 bytes, eight descriptors of 32 and two closing bytes make the header length of
  // 290. A record is the deletion flag and the fields: 1 + 30 + 7 + 8 + 8 + 8 + 8 + 20 + 40 = 130.
  std::string f;
  f += '\x03';
  // The header date is fixed here, so the engine has to take it from the bench's FakeClock and not
  // from the host.
  f += static_cast<char>(126);  // 2026 - 1900
  f += static_cast<char>(12);
  f += static_cast<char>(20);
  const uint32_t n = static_cast<uint32_t>(records.size());
  // The count is little-endian: three records give 3, 0, 0, 0.
  for (int i = 0; i < 4; ++i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
  f += static_cast<char>(290 & 0xFF);
  f += static_cast<char>(290 >> 8);
  f += static_cast<char>(130);
  f += '\0';
  f += std::string(20, '\0');
  struct D {
    const char* name;
    char type;
    int len;
  } fields[] = {{"NAME", 'C', 30},    {"PASSWORD", 'C', 7}, {"DATE", 'D', 8},
                {"LASTDATE", 'D', 8}, {"LASTTIME", 'C', 8}, {"PROGRAM", 'C', 8},
                {"EXCLUDE", 'C', 20}, {"COMMENT", 'C', 40}};
  for (const auto& d : fields) {
    // The zero fill also pads the name and covers the descriptor bytes not set below.
    std::string desc(32, '\0');
    std::memcpy(desc.data(), d.name, std::strlen(d.name));
    desc[11] = d.type;
    desc[16] = static_cast<char>(d.len);
    f += desc;
  }
  f += '\x0D';
  f += '\0';
  for (const auto& r : records) f += r;
  f += '\x1A';
  return f;
}

TEST(PasswordTableBytes, MatchTheFormatByteForByte) {
  DbBench b;
  b.tables.create("\\VARNPAS.CFG", password_fields());
  // With no records yet, create alone must already write the 290 header bytes and the end byte.
  EXPECT_EQ(read_bytes(b.dir / "VARNPAS.CFG"), hand_built({}));

  // The table is shared, yet the puts need no rlock, as each follows an append_blank.
  ASSERT_TRUE(b.tables.use("\\VARNPAS.CFG", false));
  struct Row {
    const char *name, *password, *program, *exclude, *comment;
    bool marked;
  } rows[] = {{"MASTER", "W!(1", "VARNPOS", "", "INITIAL STARTUP", false},
              {"DEMO USER", "DU", "VARNPOS", "6,7", "DEMO USE OF EXCLUDE", true},
              {"DEMO USER", "DEMOPW", "VARNPOS", "6,7", "DEMO USE OF EXCLUDE", false}};
  std::vector<std::string> expected;
  for (const auto& r : rows) {
    ASSERT_TRUE(b.tables.append_blank());
    b.tables.put("NAME", std::string(r.name));
    b.tables.put("PASSWORD", std::string(r.password));
    b.tables.put("DATE", Date::from_ymd(2026, 12, 20));
    b.tables.put("LASTDATE", Date::from_ymd(2026, 12, 20));
    b.tables.put("LASTTIME", std::string("10:30:00"));
    // These three puts do not follow the field order of the file: put finds its field by name.
    b.tables.put("COMMENT", std::string(r.comment));
    b.tables.put("PROGRAM", std::string(r.program));
    b.tables.put("EXCLUDE", std::string(r.exclude));
    // Deleting only marks the record: its flag becomes an asterisk, and it keeps its place and its
    // 130 bytes.
    if (r.marked) b.tables.delete_record();
    expected.push_back(std::string(r.marked ? "*" : " ") + pad(r.name, 30) + pad(r.password, 7) +
                       "20261220" "20261220" "10:30:00" + pad(r.program, 8) +
                       pad(r.exclude, 20) + pad(r.comment, 40));
  }
  b.tables.close();
  EXPECT_TRUE(b.take().empty());
  const std::string bytes = read_bytes(b.dir / "VARNPAS.CFG");
  EXPECT_EQ(bytes.size(), 290u + 130u * 3u + 1u);
  EXPECT_EQ(bytes, hand_built(expected));
}

}  // namespace
}  // namespace varn::db
