// An append or a memo write that cannot be completed -- a full disk, a
// broken one, the file-size limit -- leaves the table and its memo file byte
// for byte as they were (size, end mark, header), and the write error names
// the file and what the system said.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "db_fixture.h"
#include "platform/files/fault_plan.h"
#include "support/station.h"

namespace varn::db::testing {
namespace {

const std::vector<FieldSpec> kNoteFields{{"KEY", FieldType::character, 20, 0},
                                         {"NOTE", FieldType::memo, 10, 0}};

struct Files {
  std::string table, memo;
  bool operator==(const Files&) const = default;
};

class WriteFailure : public ::testing::Test, public DbBench {
 protected:
  void SetUp() override {
    tables.create("NOTES", kNoteFields);
    ASSERT_TRUE(tables.use("NOTES", exclusive));
    ASSERT_TRUE(tables.append_blank());
    tables.put("KEY", std::string("first"));
    tables.put("NOTE", std::string(700, 'n'));  // two blocks
    take();
  }
  Files files() const {
    return {read_bytes(dir.path() / "NOTES.DBF"), read_bytes(dir.path() / "NOTES.DBT")};
  }
  // Runs change with the nth write to files whose path contains which
  // failing with error (after writing a few of its bytes), for n = 1, 2 ...
  // until the change goes through. Each failed try must leave the files as
  // they were and raise one write error naming the file and the cause.
  void fail_each_write(const char* which, int error, const std::function<void()>& change,
                       const std::string& named) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("write " + std::to_string(nth) + " failing with " + std::strerror(error));
      ASSERT_LT(nth, 20) << "the change never went through";
      const Files before = files();
      const uint32_t count = tables.reccount();
      {
        ScopedFault fault(Fault(FileCall::write, nth, error).on_paths_with(which).after_writing(3));
        change();
      }
      const auto raised = take();
      if (raised.empty()) {
        EXPECT_GT(nth, 1) << "no write was failed";
        return;
      }
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0].kind, ErrorKind::database);
      EXPECT_EQ(raised[0].description, "write error");
      EXPECT_EQ(raised[0].model, named + ": " + std::strerror(error));
      EXPECT_EQ(files(), before);
      tables.refresh();
      EXPECT_EQ(tables.reccount(), count);
      tables.go_bottom();
    }
  }
  // Appends, blank and whole, each failing at every write in turn.
  void appends_fail_at_each_write() {
    for (int error : {ENOSPC, EIO, EDQUOT}) {
      fail_each_write(".DBF", error, [&] { tables.append_blank(); }, "\\NOTES.DBF");
      fail_each_write(".DBF", error, [&] { tables.append_record({{"KEY", std::string("whole")}}); },
                      "\\NOTES.DBF");
    }
    EXPECT_EQ(tables.reccount(), 7u);  // the six that went through
    EXPECT_EQ(std::get<std::string>(tables.get("KEY")), std::string("whole") + std::string(15, ' '));
  }
  bool exclusive = false;
};

// Held exclusively, the table keeps its own size rather than asking for it
// at each append: what a failed append cuts back to is still the old size.
class WriteFailureExclusive : public WriteFailure {
 protected:
  WriteFailureExclusive() { exclusive = true; }
};

TEST_F(WriteFailure, AnAppendThatFailsAtAnyWriteLeavesTheTableAsItWas) { appends_fail_at_each_write(); }
TEST_F(WriteFailureExclusive, AnAppendThatFailsAtAnyWriteLeavesTheTableAsItWas) {
  appends_fail_at_each_write();
}

TEST_F(WriteFailure, AMemoWriteThatFailsAtAnyWriteLeavesTheMemoFileAsItWas) {
  for (int error : {ENOSPC, EIO}) {
    ASSERT_TRUE(tables.rlock());
    // A longer text (new blocks at the end), then a shorter one (over the old).
    fail_each_write(".DBT", error, [&] { tables.put("NOTE", std::string(1500, 'l')); }, "\\NOTES.DBT");
    fail_each_write(".DBT", error, [&] { tables.put("NOTE", std::string("short")); }, "\\NOTES.DBT");
  }
  EXPECT_EQ(std::get<std::string>(tables.get("NOTE")), "short");
}

// A note changed with other fields of its record is one change: whichever
// write fails, in the memo file or in the table, both files stay as they
// were; so does an append of a record with a note.
TEST_F(WriteFailure, ANoteAndItsRecordChangedTogetherFailAtAnyWriteAsOne) {
  for (int error : {ENOSPC, EIO}) {
    for (const char* which : {".DBF", ".DBT"}) {
      ASSERT_TRUE(tables.rlock());
      const std::string named = std::string("\\NOTES") + which;
      // A longer text, then a shorter one (which would fit in the old blocks).
      fail_each_write(which, error, [&] {
        tables.put_fields({{"NOTE", std::string(1500, 'l')}, {"KEY", std::string("longer")}});
      }, named);
      fail_each_write(which, error, [&] {
        tables.put_fields({{"NOTE", std::string("short")}, {"KEY", std::string("shorter")}});
      }, named);
      fail_each_write(which, error, [&] {
        tables.append_record({{"KEY", std::string("added")}, {"NOTE", std::string(600, 'a')}});
      }, named);
    }
  }
  EXPECT_EQ(std::get<std::string>(tables.get("NOTE")), std::string(600, 'a'));
  tables.go_to(1);
  EXPECT_EQ(std::get<std::string>(tables.get("NOTE")), "short");
  EXPECT_EQ(std::get<std::string>(tables.get("KEY")), std::string("shorter") + std::string(13, ' '));
}

// A real file system that fills up: appends and notes until it is full.
TEST_F(WriteFailure, AFullFileSystemStopsAppendsAndNotesWithTheFilesAsTheyWere) {
  TempDir mount_point;
  if (::mount("varn-full", mount_point.path().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount_point.path()};

  StationEngine s(mount_point.path());
  std::vector<std::string> raised;
  varn::testing::ErrorAnswers::install(s.errors).database = [&](const RuntimeError& e) {
    raised.push_back(e.description + " " + ErrorDispatch::file_and_cause(e));
    return ErrorReply::skip();
  };
  s.tables.create("NOTES", kNoteFields);
  ASSERT_TRUE(s.tables.use("NOTES", false));
  auto on_disk = [&] {
    return Files{read_bytes(mount_point.path() / "NOTES.DBF"), read_bytes(mount_point.path() / "NOTES.DBT")};
  };
  const std::string failed = "write error \\NOTES.DBT: No space left on device";
  // Notes until the disk is full (a note of 20 blocks a time).
  for (int i = 0; i < 1000 && raised.empty(); ++i) {
    const Files before = on_disk();
    ASSERT_TRUE(s.tables.append_blank());
    s.tables.put("NOTE", std::string(10000, static_cast<char>('a' + i % 26)));
    if (!raised.empty()) {
      EXPECT_EQ(raised[0], failed);
      EXPECT_EQ(on_disk().memo, before.memo);
    }
  }
  ASSERT_EQ(raised.size(), 1u) << "the disk never filled";
  // Then records until not even one more fits.
  raised.clear();
  for (int i = 0; i < 100000 && raised.empty(); ++i) {
    const Files before = on_disk();
    const uint32_t count = s.tables.reccount();
    s.tables.append_blank();
    if (!raised.empty()) {
      EXPECT_EQ(raised[0], "write error \\NOTES.DBF: No space left on device");
      EXPECT_EQ(on_disk(), before);
      s.tables.refresh();
      EXPECT_EQ(s.tables.reccount(), count);
    }
  }
  ASSERT_EQ(raised.size(), 1u) << "the disk never refused a record";
}

// The file-size limit of the process: the write is refused (SIGXFSZ is
// ignored, so the program goes on to report it) and the file stays whole.
TEST_F(WriteFailure, TheFileSizeLimitStopsAnAppendWithTheFileAsItWas) {
  tables.close();
  const Files before = files();
  varn::testing::Station child([&](varn::testing::StationLink& link) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit{before.table.size() + 100, before.table.size() + 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    StationEngine s(dir.path());
    std::string raised;
    varn::testing::ErrorAnswers::install(s.errors).database = [&](const RuntimeError& e) {
      raised = e.description + " " + ErrorDispatch::file_and_cause(e);
      return ErrorReply::skip();
    };
    if (!s.tables.use("NOTES", false)) return 3;
    for (int i = 0; i < 10 && raised.empty(); ++i) {
      const std::string table = read_bytes(dir.path() / "NOTES.DBF");
      s.tables.append_blank();
      if (!raised.empty() && read_bytes(dir.path() / "NOTES.DBF") != table) return 4;
    }
    link.report(raised);
    return 0;
  });
  EXPECT_EQ(child.read_line(), "write error \\NOTES.DBF: File too large");
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
}  // namespace varn::db::testing
