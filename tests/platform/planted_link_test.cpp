// A symbolic link another user of the shared directory planted in the place
// of a file the program writes: the program, run as an ordinary user, never
// writes through it. The file the link names (outside the drive, writable
// by everyone) stays byte for byte as it was, a missing one is not created,
// and the user sees the open error naming the file with the system's code
// for a link (40) -- or, for the low-level file calls, the failed call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/clock/fake_clock.h"
#include "platform/db/work_areas.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/routine_stack.h"
#include "platform/files/dos_path.h"
#include "platform/files/low_file.h"
#include "platform/printer/printer.h"
#include "support/error_answers.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::as_other_user;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

constexpr const char* kOutsideBytes = "somebody else's file\n";

// The program's services on a drive, as one station of another user has
// them; every error answer records what it got and skips the operation.
struct Station {
  explicit Station(const std::filesystem::path& drive)
      : paths(drive), errors(routines), tables(paths, errors, clock), printer(port(drive), paths, errors),
        files(paths) {
    testing::ErrorAnswers& answers = testing::ErrorAnswers::install(errors);
    auto record = [this](const RuntimeError& e) {
      raised.push_back(e.description + "|" + (e.kind == ErrorKind::database ? detail_of(e) : e.model) + "|" +
                       (e.kind == ErrorKind::open ? e.file : std::string()) + "|" +
                       std::to_string(errors.last_os_error()));
      return ErrorReply::skip();
    };
    answers.misc = answers.open = answers.database = record;
    answers.printer = [this](const RuntimeError& e) {
      raised.push_back("printer error|" + std::to_string(e.os_error));
      return ErrorReply::skip();
    };
  }
  // A database error's file and cause, where it names a file.
  static std::string detail_of(const RuntimeError& e) {
    return e.file.empty() ? std::string() : ErrorDispatch::file_and_cause(e);
  }
  static std::string port(const std::filesystem::path& drive) { return (drive / "LPT1.OUT").string(); }

  DosPaths paths;
  FakeClock clock;
  RoutineStack routines;
  ErrorDispatch errors;
  db::WorkAreas tables;
  Printer printer;
  LowFiles files;
  std::vector<std::string> raised;
};

const std::vector<db::FieldSpec> kNoteFields{{"KEY", db::FieldType::character, 8, 0},
                                             {"NOTE", db::FieldType::memo, 10, 0}};

// Makes NOTES.DBF with its memo file and an index on KEY, as root, before
// the link is planted in place of one of them.
void make_notes(const std::filesystem::path& drive) {
  Station s(drive);
  s.tables.create("NOTES", kNoteFields);
  s.tables.use("NOTES", true);
  s.tables.index_on("KEY", "NOTES");
  s.tables.close();
}

struct Case {
  const char* what;
  const char* planted;  // the name the link takes on the drive
  // What the station does; returns what it saw, compared with expected.
  std::function<std::string(Station&)> act;
  const char* expected;
  std::function<void(const std::filesystem::path&)> prepare = {};
};

std::string last(const Station& s) { return s.raised.empty() ? "nothing raised" : s.raised.back(); }

const Case kCases[] = {
    {"the error log created", "VARNERR.TXT",
     [](Station& s) {
       const int handle = s.files.create("VARNERR.TXT");
       return std::to_string(handle) + " " + std::to_string(s.files.error());
     },
     "-1 40"},
    {"the error log opened to append", "VARNERR.TXT",
     [](Station& s) {
       const int handle = s.files.open("VARNERR.TXT", LowFiles::read_write);
       return std::to_string(handle) + " " + std::to_string(s.files.error());
     },
     "-1 40"},
    {"a printer file", "LIST.PRN",
     [](Station& s) {
       s.printer.redirect_to_file("LIST");
       return last(s) + (s.printer.to_file() ? " to the file" : " at the port");
     },
     "open error|SET PRINTER|\\LIST.PRN|40 at the port"},
    {"the printer port's file", "LPT1.OUT",
     [](Station& s) {
       s.printer.print("page\f");
       return last(s);
     },
     "printer error|40"},
    {"a new table", "NEW.DBF",
     [](Station& s) {
       s.tables.create("NEW", kNoteFields);
       return last(s);
     },
     "open error|CREATE|\\NEW.DBF|40"},
    {"a new table's memo file", "NEW.DBT",
     [](Station& s) {
       s.tables.create("NEW", kNoteFields);
       return last(s);
     },
     "open error|CREATE|\\NEW.DBT|40"},
    {"a table opened", "PASSWORD.DBF",
     [](Station& s) {
       s.tables.use("PASSWORD", false);
       return last(s) + (s.tables.used() ? " open" : " not open");
     },
     "open error|USE|\\PASSWORD.DBF|40 not open"},
    {"a table's memo file", "NOTES.DBT",
     [](Station& s) {
       s.tables.use("NOTES", false);
       return last(s) + (s.tables.used() ? " open" : " not open");
     },
     "open error|USE|\\NOTES.DBT|40 not open", make_notes},
    {"a table's index opened", "NOTES.NTX",
     [](Station& s) {
       s.tables.use("NOTES", false);
       s.tables.set_index("NOTES");
       return last(s);
     },
     "open error|SET INDEX|\\NOTES.NTX|40", make_notes},
    {"an index built", "NOTES.NTX",
     [](Station& s) {
       s.tables.use("NOTES", true);
       s.tables.index_on("KEY", "NOTES");
       return last(s);
     },
     "open error|INDEX|\\NOTES.NTX|40", make_notes},
};

class PlantedLink : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(PlantedLink, IsNeverWrittenThrough) {
  const Case& c = kCases[std::get<0>(GetParam())];
  const bool target_exists = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(c.what) + (target_exists ? ", link to a file" : ", dangling link"));
  TempDir drive, outside;
  if (c.prepare) c.prepare(drive.path());
  const auto planted = drive.path() / c.planted;
  std::filesystem::remove(planted);
  const auto target = outside.path() / "theirs";
  if (target_exists) {
    write_bytes(target, kOutsideBytes);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(outside.path().c_str(), 0777), 0);
  ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);  // planted by root: another user
  testing::give_to(drive.path());
  ASSERT_EQ(::lchown(planted.c_str(), 0, 0), 0);

  // The station tells what it saw through a file of its own.
  const auto seen = drive.path() / "seen.txt";
  const int status = as_other_user([&] {
    Station s(drive.path());
    write_bytes(seen, c.act(s));
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_bytes(seen), c.expected);
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  if (target_exists)
    EXPECT_EQ(read_bytes(target), kOutsideBytes);
  else
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLink,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Bool()));

// A table made anew over one another user owns (CREATE, as a new password
// table or structure table is made) keeps that file's owner, group and mode.
TEST(Replaced, ATableMadeAnewKeepsOwnerGroupAndMode) {
  TempDir drive;
  Station(drive.path()).tables.create("NOTES", kNoteFields);
  for (const char* name : {"NOTES.DBF", "NOTES.DBT"}) {
    ASSERT_EQ(::chown((drive.path() / name).c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod((drive.path() / name).c_str(), 0640), 0);
  }
  Station s(drive.path());
  ASSERT_TRUE(s.tables.create("NOTES", {{"OTHER", db::FieldType::character, 5, 0}, kNoteFields[1]}));
  for (const char* name : {"NOTES.DBF", "NOTES.DBT"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((drive.path() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12345u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  ASSERT_TRUE(s.tables.use("NOTES", true));
  EXPECT_EQ(s.tables.field_index("OTHER"), 0);
}

}  // namespace
}  // namespace varn
