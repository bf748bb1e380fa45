// Tables and memos exchanged with an independent reader and writer, the
// Debian python3-dbf module (run with the system interpreter).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/db/db_fixture.h"
#include "platform/db/work_area.h"

namespace varn::db {
namespace {

using testing::DbBench;
using testing::password_fields;
using varn::testing::write_bytes;

// Runs a python3-dbf script in dir; returns what it printed. Fails the test
// when the script fails.
std::string run_python(const std::filesystem::path& dir, const std::string& script) {
  // The script lies in dir and runs there, so it can name the tables without a path. Its error
  // output shares the pipe with what it prints, so a traceback shows up in the failure message.
  write_bytes(dir / "script.py", script);
  const std::string command = "cd '" + dir.string() + "' && /usr/bin/python3 script.py 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed";
    return {};
  }
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // The loop has read to the end of the pipe by now, so the script cannot be stuck writing to a
  // full one. pclose returns the wait status, which is 0 only for a normal exit with code 0.
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Prints every record as: deleted flag, then each field's repr, with '|'.
constexpr const char* kDump = R"(
import dbf, sys
t = dbf.Table(sys.argv[1] if len(sys.argv) > 1 else NAME)
t.open(mode=dbf.READ_ONLY)
for r in t:
    print('*' if dbf.is_deleted(r) else ' ', '|'.join(repr(v) for v in r), sep='')
t.close()
)";

// The reader wants a .dbf name: other names reach it through a link.
std::string dump_script(const std::string& file) {
  // NAME is set ahead of the dump, which falls back to it because run_python passes no argument.
  // symlink fails if linked.dbf exists, so a drive can be dumped this way only once.
  return "import os\nos.symlink('" + file + "', 'linked.dbf')\nNAME = 'linked.dbf'\n" + kDump;
}

TEST(Interop, PythonReadsThePasswordTableVarnpasWrites) {
  DbBench b;
  b.tables.create("VARNPAS.CFG", password_fields());
  ASSERT_TRUE(b.tables.use("VARNPAS.CFG", false));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(b.tables.append_blank());
    b.tables.put("NAME", std::string(i == 0 ? "MASTER" : "DEMO USER"));
    b.tables.put("PASSWORD", std::string("W!(1"));
    b.tables.put("DATE", Date::from_ymd(2026, 12, 20));
    b.tables.put("LASTTIME", std::string("10:30:00"));
    if (i == 1) b.tables.delete_record();
  }
  b.tables.close();
  const std::string out = run_python(b.dir.path(), dump_script("VARNPAS.CFG"));
  // PROGRAM, EXCLUDE and COMMENT were not put, so they must read as the blanks append_blank left:
  // 8, 20 and 40 of them.
  const std::string tail = "|'" + std::string(8, ' ') + "'|'" +
                           std::string(20, ' ') + "'|'" + std::string(40, ' ') + "'\n";
  auto name = [](std::string n) { n.resize(30, ' '); return "'" + n + "'"; };
  // LASTDATE was not put either, and a blank date reads as None.
  const std::string row = "|'W!(1   '|datetime.date(2026, 12, 20)|None|'10:30:00'";
  // The second record is marked as deleted but still listed, with an asterisk in front.
  EXPECT_EQ(out, " " + name("MASTER") + row + tail + "*" + name("DEMO USER") + row + tail + " " +
                     name("DEMO USER") + row + tail);
}

TEST(Interop, PythonReadsEveryKindOfFieldAndMemosVarnpasWrites) {
  DbBench b;
  b.tables.create("MIXED", {{"TEXT", FieldType::character, 12, 0},
                            {"DAY", FieldType::date, 8, 0},
                            {"AMOUNT", FieldType::numeric, 9, 3},
                            {"COUNT", FieldType::numeric, 4, 0},
                            {"FLAG", FieldType::logical, 1, 0},
                            {"NOTE", FieldType::memo, 10, 0}});
  ASSERT_TRUE(b.tables.use("MIXED", true));
  // 12345.678 fills all nine characters of AMOUNT, and the note of 510 bytes reaches 512 with its
  // two end marks.
  struct Row {
    std::string text;
    double amount;
    bool flag;
    std::string note;
    bool marked;
  } rows[] = {{"first", -1.25, true, "a short note", false},
              {"second", 12345.678, false, std::string(510, 'n'), true},  // exactly one block
              {"third", 0, true, "", false},
              {"fourth", 7, false, "line one\r\nline two", false}};
  for (const auto& r : rows) {
    ASSERT_TRUE(b.tables.append_blank());
    b.tables.put("TEXT", r.text);
    b.tables.put("DAY", Date::from_ymd(1999, 2, 28));
    b.tables.put("AMOUNT", r.amount);
    b.tables.put("COUNT", 42.0);
    b.tables.put("FLAG", r.flag);
    b.tables.put("NOTE", std::string(900, 'x'));  // then rewritten, in place or grown
    b.tables.put("NOTE", r.note);
    if (r.marked) b.tables.delete_record();
  }
  b.tables.go_to(4);
  // 1500 bytes and the end marks need three blocks, where the first note of 900 took two.
  b.tables.put("NOTE", std::string(1500, 'g'));  // grows past its blocks
  b.tables.close();
  ASSERT_TRUE(b.take().empty());

  const std::string out = run_python(b.dir.path(), R"(
import dbf
t = dbf.Table('MIXED.DBF')
t.open(mode=dbf.READ_ONLY)
for r in t:
    note = r.note
    print('*' if dbf.is_deleted(r) else ' ', repr(r.text), r.day, repr(r.amount), r.count,
          r.flag, len(note), repr(note[:20]), sep='|')
)");
  // AMOUNT has decimals and prints as a float even for 0, while COUNT has none and prints as 42.
  // Each note must have the length of its last rewrite, with nothing left of the 900 bytes put
  // first.
  EXPECT_EQ(out,
            " |'first       '|1999-02-28|-1.25|42|True|12|'a short note'\n"
            "*|'second      '|1999-02-28|12345.678|42|False|510|'nnnnnnnnnnnnnnnnnnnn'\n"
            " |'third       '|1999-02-28|0.0|42|True|0|''\n"
            " |'fourth      '|1999-02-28|7.0|42|False|1500|'gggggggggggggggggggg'\n");
}

TEST(Interop, VarnpasReadsTablesAndMemosPythonWrites) {
  DbBench b;
  // Memos of 1023 and 511 bytes stop one byte short of a block boundary, so finding their end is
  // tested right at the edge. None stands for a field left blank.
  run_python(b.dir.path(), R"(
import dbf, datetime
t = dbf.Table('other.dbf', 'name C(20); born D; total N(10,2); ok L; memo M',
              dbf_type='db3', codepage='cp437')
t.open(mode=dbf.READ_WRITE)
t.append(('Alpha', datetime.date(2024, 2, 29), 1234.5, True, 'one\r\ntwo'))
t.append(('Beta', None, None, None, ''))
t.append(('Gamma', datetime.date(1980, 1, 1), -0.25, False, 'm' * 1023))
t.append(('Delta', None, 3, True, 'x' * 511))
dbf.delete(t[1])
t.close()
)");
  ASSERT_TRUE(b.tables.use("OTHER", false));  // found without regard to case
  // The fields python left as None are expected back as an empty Date, 0 or false.
  struct Expect {
    std::string name;
    Date born;
    double total;
    bool ok;
    std::string memo;
    bool deleted;
  } rows[] = {{"Alpha", Date::from_ymd(2024, 2, 29), 1234.5, true, "one\r\ntwo", false},
              {"Beta", Date{}, 0, false, "", true},
              {"Gamma", Date::from_ymd(1980, 1, 1), -0.25, false, std::string(1023, 'm'), false},
              {"Delta", Date{}, 3, true, std::string(511, 'x'), false}};
  ASSERT_EQ(b.tables.reccount(), 4u);
  // The loop starts on the first record, where use leaves it, and skip steps onto Beta although it
  // is deleted: the mark does not hide a record here.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string name = r.name;
    name.resize(20, ' ');
    EXPECT_EQ(b.tables.get("NAME"), Value(name));
    EXPECT_EQ(b.tables.get("BORN"), Value(r.born));
    EXPECT_EQ(b.tables.get("TOTAL"), Value(r.total));
    EXPECT_EQ(b.tables.get("OK"), Value(r.ok));
    EXPECT_EQ(b.tables.get("MEMO"), Value(r.memo));
    EXPECT_EQ(b.tables.deleted(), r.deleted);
    b.tables.skip();
  }
  EXPECT_TRUE(b.tables.eof());
  // And varnpas can go on writing the table python made.
  b.tables.go_to(3);
  // The table is open for shared use, so the record is locked before the puts.
  ASSERT_TRUE(b.tables.rlock());
  b.tables.put("MEMO", std::string("rewritten"));
  b.tables.put("TOTAL", 99.0);
  b.tables.close();
  EXPECT_TRUE(b.take().empty());
  // Python counts records from 0, so t[2] is record 3. The length 511 shows that rewriting its
  // memo left the memo of record 4 whole.
  const std::string out = run_python(b.dir.path(), R"(
import dbf
t = dbf.Table('other.dbf'); t.open(mode=dbf.READ_ONLY)
print(t[2].total, repr(t[2].memo), len(t[3].memo))
)");
  EXPECT_EQ(out, "99.0 'rewritten' 511\n");
}

}  // namespace
}  // namespace varn::db
