// The file seam: whole writes and their failures, names that cannot be
// planted, files put in place whole, and the test of a stale temporary.
#include "platform/files/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/files/fault_plan.h"
#include "platform/files/temp_file.h"
#include "support/station.h"
#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Sets both times to 1000 seconds after the epoch. lutimes changes a link itself and not its
// target. A failed assertion here returns from this helper only; the calling test goes on.
void make_old(const std::filesystem::path& file) {
  const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::lutimes(file.c_str(), long_ago), 0);
}

TEST(FileIo, AFailedWriteNamesFileOperationAndCauseAfterTheBytesItManaged) {
  TempDir dir;
  const auto file = dir.path() / "T.DBF";
  write_bytes(file, "0123456789");
  auto fd = file_io::open(file, O_RDWR);
  ASSERT_TRUE(fd.is_ok());
  {
    // The second write stores two bytes and then fails. From "0123456789" the first call makes
    // "ab23456789", the failing one "ab23WX6789" and the last "ab23WX678!", which is what the file
    // must hold at the end.
    ScopedFault full(Fault(FileCall::write, 2, ENOSPC).after_writing(2));
    EXPECT_TRUE(file_io::write_at(fd->get(), "ab", 0, file).is_ok());  // the first call goes through
    const Status s = file_io::write_at(fd->get(), "WXYZ", 4, file);
    EXPECT_EQ(s.code(), Status::Code::io_error);
    EXPECT_EQ(s.os_error(), ENOSPC);
    EXPECT_EQ(s.operation(), Status::Operation::write);
    EXPECT_TRUE(s.changes_file());
    EXPECT_EQ(s.file(), file.string());
    EXPECT_TRUE(file_io::write_at(fd->get(), "!", 9, file).is_ok());  // once only
    // Three calls for three writes: the failed one was not tried again for the two bytes still
    // missing.
    EXPECT_EQ(FaultPlan::calls(), 3);
  }
  EXPECT_EQ(read_bytes(file), "ab23WX678!");
}

TEST(FileIo, APlanOnOneFileLeavesTheOthersAlone) {
  TempDir dir;
  write_bytes(dir.path() / "A.DBF", "a");
  write_bytes(dir.path() / "B.DBT", "b");
  // The fault stays on from the first read. Visiting the two files in turn shows that the table
  // still reads after the other file has failed, and that the other fails a second time.
  ScopedFault broken(Fault(FileCall::read, 1, EIO).from_then_on().on_paths_with(".DBT"));
  char byte;
  size_t got = 0;
  for (const char* name : {"A.DBF", "B.DBT", "A.DBF", "B.DBT"}) {
    auto fd = file_io::open(dir.path() / name, O_RDONLY);
    ASSERT_TRUE(fd.is_ok());
    const Status s = file_io::read_at(fd->get(), &byte, 1, 0, got, dir.path() / name);
    EXPECT_EQ(s.is_ok(), std::string_view(name) == "A.DBF") << name;
    if (!s) {
      EXPECT_EQ(s.operation(), Status::Operation::read);
    }
  }
}

// F_GETFD changes nothing and fails on a number that is not open. The answer is about the number,
// which the system may give to the next file opened, so it has to be asked before another open.
bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(OwnedFd, ClosesWhenItsLastOwnerGoesAndOnlyThen) {
  TempDir dir;
  write_bytes(dir.path() / "A.DBF", "a");
  int fd = -1;
  {
    // Declared in the outer block so that it outlives opened: the descriptor must survive the end
    // of the inner block and close with the outer one.
    OwnedFd kept;
    {
      auto opened = file_io::open(dir.path() / "A.DBF", O_RDONLY);
      ASSERT_TRUE(opened.is_ok());
      fd = opened->get();
      kept = std::move(*opened);  // handed over: the first owner closes nothing
    }
    EXPECT_TRUE(descriptor_open(fd));
    EXPECT_EQ(kept.get(), fd);
  }
  EXPECT_FALSE(descriptor_open(fd));

  auto opened = file_io::open(dir.path() / "A.DBF", O_RDONLY);
  ASSERT_TRUE(opened.is_ok());
  fd = opened->get();
  EXPECT_EQ(opened->close(), 0);
  EXPECT_FALSE(opened->is_open());
  EXPECT_FALSE(descriptor_open(fd));
  EXPECT_EQ(opened->close(), 0);  // once closed, nothing more to close
}

TEST(FileIo, AReadOnlyOpenFollowsLinksButTakesOnlyRegularFilesWithoutWaiting) {
  TempDir dir;
  write_bytes(dir.path() / "COLORSET.DAT", "colours");
  ASSERT_EQ(::symlink("COLORSET.DAT", (dir.path() / "LINKED.DAT").c_str()), 0);
  // A plain read-only open of a FIFO blocks until a writer comes, so open_for_reading must get
  // past that before it can refuse the file with EINVAL.
  ASSERT_EQ(::mkfifo((dir.path() / "FIFO.DAT").c_str(), 0600), 0);  // nobody writes it
  std::filesystem::create_directory(dir.path() / "DIR.DAT");
  struct Case {
    const char* name;
    int error;  // 0: opened
  };
  for (const Case& c : {Case{"COLORSET.DAT", 0}, {"LINKED.DAT", 0}, {"FIFO.DAT", EINVAL},
                        {"DIR.DAT", EISDIR}, {"MISSING.DAT", ENOENT}}) {
    SCOPED_TRACE(c.name);
    const auto file = dir.path() / c.name;
    auto fd = file_io::open_for_reading(file);
    ASSERT_EQ(fd.is_ok(), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(fd.status().os_error(), c.error);
      EXPECT_EQ(fd.status().is_not_found(), c.error == ENOENT);
      continue;
    }
    auto bytes = file_io::read_whole(fd->get(), file);
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "colours");
    EXPECT_EQ(::write(fd->get(), "x", 1), -1);  // opened for reading only
  }
  // The same file opened without trouble in the loop, so the EACCES can only be the planned one.
  ScopedFault refused(Fault(FileCall::open, 1, EACCES));
  EXPECT_EQ(file_io::open_for_reading(dir.path() / "COLORSET.DAT").status().os_error(), EACCES);
}

TEST(FileIo, AWholeReadGoesToTheEndOrTheLimitAndFailsNamingTheFile) {
  TempDir dir;
  const auto file = dir.path() / "VARN.DAT";
  std::string bytes(200'000, '\0');
  // The pattern repeats every 251 bytes, which does not divide the usual block sizes: 65,536
  // leaves 25. A block read twice, skipped or put in the wrong place therefore changes the
  // contents.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_bytes(file, bytes);
  auto fd = file_io::open_for_reading(file);
  ASSERT_TRUE(fd.is_ok());
  // One descriptor serves all the limits and each read must start at byte 0, so read_whole may not
  // depend on where the last one stopped. 0 gives nothing, 150,001 ends off a round boundary, and
  // SIZE_MAX must not overflow.
  for (size_t limit : {size_t{0}, size_t{5}, size_t{65'536}, size_t{150'001}, bytes.size(), SIZE_MAX}) {
    SCOPED_TRACE(limit);
    auto got = file_io::read_whole(fd->get(), file, limit);
    ASSERT_TRUE(got.is_ok());
    EXPECT_EQ(std::string(got->begin(), got->end()), bytes.substr(0, limit));
  }
  // The first read succeeds and the second fails, so bytes are already in hand; the result must
  // still be the error and not the part that was read.
  ScopedFault broken(Fault(FileCall::read, 2, EIO));
  auto got = file_io::read_whole(fd->get(), file);
  EXPECT_EQ(got.status().os_error(), EIO);
  EXPECT_EQ(got.status().operation(), Status::Operation::read);
  EXPECT_EQ(got.status().file(), file.string());
}

TEST(FileIo, ASequentialWriteSaysHowMuchWentOutBeforeItFailed) {
  int pipe_ends[2];
  // Non-blocking, so that a full pipe answers EAGAIN where the test would otherwise hang: nothing
  // reads the pipe until the end.
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK), 0);
  OwnedFd out(pipe_ends[0]), in(pipe_ends[1]);
  const std::filesystem::path port = "/dev/lp0";
  size_t written = 0;
  ASSERT_TRUE(file_io::write_sequential(in.get(), "first ", written, port).is_ok());
  EXPECT_EQ(written, 6u);
  {
    // written is set afresh by each call and not added up: it was 6 after "first " and must be 3
    // now, for the "sec" that went out before the failure.
    ScopedFault off_line(Fault(FileCall::write, 1, EIO).after_writing(3));
    const Status s = file_io::write_sequential(in.get(), "second", written, port);
    EXPECT_EQ(s.os_error(), EIO);
    EXPECT_EQ(s.file(), port.string());
    EXPECT_EQ(written, 3u);
  }
  // A pipe that nobody empties: full, and not waited on.
  const std::string lots(1 << 20, 'x');
  // One mebibyte is more than a pipe holds by default, so some of it goes in and the rest is
  // refused.
  const Status full = file_io::write_sequential(in.get(), lots, written, port);
  EXPECT_EQ(full.os_error(), EAGAIN);
  EXPECT_LT(written, lots.size());
  char head[10] = {};
  // Six bytes of the first write and three of the failed one, in order, show that written told the
  // truth. The tenth byte of head stays zero and ends the string.
  ASSERT_EQ(::read(out.get(), head, 9), 9);
  EXPECT_STREQ(head, "first sec");
}

TEST(FileIo, ANewNameNeverFollowsOrTruncatesWhatStandsThere) {
  TempDir dir;
  const auto outside = dir.path() / "outside.txt";
  write_bytes(outside, "keep me");
  const auto link = dir.path() / "VARNERR.TXT";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  const auto file = dir.path() / "PLANTED.DAT";
  write_bytes(file, "theirs");

  // Both kinds of taken name must be refused. For the link, the file it points to is checked
  // afterwards as well, since following it would have damaged that one.
  for (const auto& taken : {link, file}) {
    auto fd = file_io::create_new(taken);
    ASSERT_FALSE(fd.is_ok()) << taken;
    EXPECT_EQ(fd.status().os_error(), EEXIST);
    EXPECT_EQ(fd.status().operation(), Status::Operation::create);
  }
  EXPECT_EQ(read_bytes(outside), "keep me");
  EXPECT_EQ(read_bytes(file), "theirs");
}

// Only a copy leaves its source behind: on a share without links (nor the
// no-replace rename) the server may refuse the removal for a moment after
// the copy's close, still holding the file open; it is left whole for the
// next clean-up of temporaries. True where that may happen: links fail in
// dir (the probe is left in it).
bool copy_may_leave_its_source(const std::filesystem::path& dir) {
  write_bytes(dir / "PROBE", "");
  // Asks the system directly with ::link and not through file_io, so the answer is about the real
  // directory.
  return ::link((dir / "PROBE").c_str(), (dir / "PROBE.LINK").c_str()) != 0;
}

// What a file system offers for rename_new, played with the fault plan:
// everything, hard links but no no-replace rename, or neither (an SMB share
// through FUSE: EINVAL and EPERM).
struct Offered {
  // Becomes the last part of the test's name, so it must be unique in the list and made of letters
  // and digits.
  const char* name;
  bool no_replace_rename, links;
};
// Runs its tests once for each Offered value. A call marked as not offered is refused from its
// first use on, which pushes rename_new to its next way of giving the name.
class RenameNew : public ::testing::TestWithParam<Offered> {
 protected:
  void SetUp() override {
    // The plan is shared by the whole process, so it is emptied before faults are added. TearDown
    // empties it again, even after a failed assertion, lest the refusals reach the next test.
    FaultPlan::disarm();
    if (!GetParam().no_replace_rename) FaultPlan::add(Fault(FileCall::rename, 1, EINVAL).from_then_on());
    if (!GetParam().links) FaultPlan::add(Fault(FileCall::link, 1, EPERM).from_then_on());
  }
  void TearDown() override { FaultPlan::disarm(); }
};

TEST_P(RenameNew, ANameGivenOnlyWhereNoneStandsWholeWithItsMode) {
  TempDir dir;
  std::string bytes(70'000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 23);
  write_bytes(dir.path() / "NEW", bytes);
  ASSERT_EQ(::chmod((dir.path() / "NEW").c_str(), 0640), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "NEW").c_str(), &st), 0);
  // A share that maps modes from the server's attributes keeps none.
  const bool keeps_modes = (st.st_mode & 07777) == 0640;
  write_bytes(dir.path() / "OLD", "old");
  // The taken name comes first: the refusal must leave NEW whole, because the same file is then
  // given the free name.
  const Status refused = file_io::rename_new(dir.path() / "NEW", dir.path() / "OLD");
  EXPECT_EQ(refused.os_error(), EEXIST);
  EXPECT_EQ(read_bytes(dir.path() / "OLD"), "old");
  EXPECT_EQ(read_bytes(dir.path() / "NEW"), bytes);
  EXPECT_TRUE(file_io::rename_new(dir.path() / "NEW", dir.path() / "FREE").is_ok());
  EXPECT_EQ(read_bytes(dir.path() / "FREE"), bytes);
  if (std::filesystem::exists(dir.path() / "NEW")) {
    EXPECT_TRUE(copy_may_leave_its_source(dir.path())) << "the source was left where a link would have moved it";
    EXPECT_EQ(read_bytes(dir.path() / "NEW"), bytes);
  }
  ASSERT_EQ(::stat((dir.path() / "FREE").c_str(), &st), 0);
  // Compared only where the chmod above took effect; elsewhere a different mode would say nothing
  // about rename_new.
  if (keeps_modes) {
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RenameNew,
                         ::testing::Values(Offered{"Everything", true, true},
                                           Offered{"LinksOnly", false, true},
                                           Offered{"Neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileIo, AFillCutShortLeavesNoFileUnderTheNewName) {
  TempDir dir;
  write_bytes(dir.path() / "NEW", std::string(2000, 'x'));
  // Refusing one rename and one link leaves copying as the way through. The second write to FREE
  // then stops after 100 bytes, so a partly filled file stands under the new name, and rename_new
  // must remove it before returning the error.
  ScopedFault no_rename(Fault(FileCall::rename, 1, EINVAL));
  FaultPlan::add(Fault(FileCall::link, 1, EPERM));
  FaultPlan::add(Fault(FileCall::write, 2, ENOSPC).on_paths_with("FREE").after_writing(100));
  const Status s = file_io::rename_new(dir.path() / "NEW", dir.path() / "FREE");
  EXPECT_EQ(s.os_error(), ENOSPC);
  EXPECT_EQ(s.file(), (dir.path() / "FREE").string());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "FREE"));
  EXPECT_EQ(read_bytes(dir.path() / "NEW"), std::string(2000, 'x'));
}

// A file system's missing calls are learned from the first refusal, per
// device: the next rename_new there tries neither again, and put_new makes
// the file under its name at once (no temporary). What a fault plan played
// is forgotten with it.
TEST(FileIo, WhatAFileSystemLacksIsLearnedOnceAndForgottenWithThePlan) {
  TempDir dir;
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  FaultPlan::arm(Fault(FileCall::rename, 1, EINVAL).from_then_on());
  FaultPlan::add(Fault(FileCall::link, 1, EPERM).from_then_on());
  write_bytes(dir.path() / "A", "first");
  ASSERT_TRUE(file_io::rename_new(dir.path() / "A", dir.path() / "B", st.st_dev).is_ok());
  // The count is the same after the second rename_new, which is how the test sees that the refused
  // call was not made again. Passing the device number ties what was learned to this directory's
  // file system.
  EXPECT_EQ(FaultPlan::calls(), 1);
  write_bytes(dir.path() / "C", "second");
  ASSERT_TRUE(file_io::rename_new(dir.path() / "C", dir.path() / "D", st.st_dev).is_ok());
  EXPECT_EQ(FaultPlan::calls(), 1);
  EXPECT_EQ(read_bytes(dir.path() / "D"), "second");

  // An alarm and not a failure to be played: its error is 0, and the hook reports any opening of a
  // .$$T file. put_new would make one if it had not learned that a temporary cannot be put in
  // place here.
  FaultPlan::add(Fault(FileCall::open, 1, 0).from_then_on().on_paths_with(".$$T").run_first([] {
    ADD_FAILURE() << "a temporary made";
  }));
  const std::string bytes(1500, 'z');
  ASSERT_TRUE(TempFile::put_new(dir.path() / "E", bytes, "PN").is_ok());
  EXPECT_EQ(read_bytes(dir.path() / "E"), bytes);
  // Making the file directly under its name must still refuse a taken name and leave its contents
  // alone.
  EXPECT_EQ(TempFile::put_new(dir.path() / "E", "other", "PN").os_error(), EEXIST);
  EXPECT_EQ(read_bytes(dir.path() / "E"), bytes);

  // A new plan replaces the old one and with it what was learned. Its fault lies at the thousandth
  // rename, which this test never reaches, so it merely counts the calls.
  FaultPlan::arm(Fault(FileCall::rename, 1000, 0));
  write_bytes(dir.path() / "F", "third");
  ASSERT_TRUE(file_io::rename_new(dir.path() / "F", dir.path() / "G", st.st_dev).is_ok());
  EXPECT_EQ(FaultPlan::calls(), 1);  // tried again: nothing is known any more
  FaultPlan::disarm();
  std::vector<std::string> names;
  // With no refusals played any more, the real file system decides how F was moved. Where it had
  // to be copied, F may remain, and it is removed with the probe so that the listing below is the
  // same everywhere.
  if (std::filesystem::exists(dir.path() / "F")) {
    EXPECT_TRUE(copy_may_leave_its_source(dir.path())) << "the source was left where a link would have moved it";
    std::filesystem::remove(dir.path() / "F");
    std::filesystem::remove(dir.path() / "PROBE");
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  // A directory is listed in no particular order. A and C must be missing from the names although
  // they were copied, so the copy removed its sources.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "D", "E", "G"}));
}

// True once /proc/locks shows a request waiting for a lock.
bool someone_waits_for_a_lock() {
  // The list covers the whole system; a blocked request is shown with "->" under the lock it waits
  // for.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos) return true;
  return false;
}

TEST(FileIo, AnOpenWaitsWhileAnotherStationStillFillsTheFile) {
  TempDir dir;
  const auto file = dir.path() / "VARNHELP.NTX";
  write_bytes(file, "half");
  const int builder = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(builder, 0);
  // Zeroed because an open-file-description lock requires l_pid to be 0. The lock covers the
  // single byte at kBuildLock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = file_io::kBuildLock;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(builder, F_OFD_SETLK, &lock), 0);

  // The lock belongs to the open file, which the child shares through its inherited descriptor. If
  // the child kept its copy, the parent's close would not release the lock and the reader would
  // wait on itself.
  testing::Station reader([&](testing::StationLink& link) {
    ::close(builder);  // the builder's lock stays the parent's alone
    link.report("opening");
    auto fd = file_io::open(file, O_RDONLY);
    if (!fd) return 1;
    char text[16] = {};
    size_t got = 0;
    if (!file_io::read_at(fd->get(), text, sizeof text - 1, 0, got, file)) return 2;
    link.report(text);
    return 0;
  });
  ASSERT_EQ(reader.read_line(), "opening");
  // "opening" is reported just before the open, so the parent still has to watch for the wait
  // itself. The loop gives up after ten seconds so that a reader that never waits cannot hang the
  // test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!someone_waits_for_a_lock() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Written only after the wait is seen and before the lock goes. A reader that had not waited
  // could have read "half"; "whole" shows that the open returned after the filling was done.
  ASSERT_EQ(::pwrite(builder, "whole", 5, 0), 5);
  ::close(builder);  // the lock goes
  EXPECT_EQ(reader.read_line(), "whole");
  EXPECT_EQ(reader.wait(), 0);
}

TEST(TempFile, RandomEightThreeNamesThatGoAwayUnlessPutInPlace) {
  TempDir dir;
  // Kept outside the block, since the names are checked after both temporaries are destroyed. The
  // first has lost its name to VARNPAS.CFG; the second was never put in place, so its destructor
  // must remove it.
  std::filesystem::path first, second;
  {
    auto a = TempFile::create(dir.path(), "VP", ".$$T");
    auto b = TempFile::create(dir.path(), "VP", ".$$T");
    ASSERT_TRUE(a.is_ok() && b.is_ok());
    first = a->path();
    second = b->path();
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(VP[A-Z0-9]{6}\.\$\$T)")))
        << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(a->write_at("whole", 0).is_ok());
    ASSERT_TRUE(a->install_new(dir.path() / "VARNPAS.CFG").is_ok());
  }
  EXPECT_EQ(read_bytes(dir.path() / "VARNPAS.CFG"), "whole");
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(TempFile, InstallNewLeavesAnotherStationsFileStanding) {
  TempDir dir;
  write_bytes(dir.path() / "VARNPAS.CFG", "theirs");
  auto temp = TempFile::create(dir.path(), "VP", ".$$T");
  ASSERT_TRUE(temp.is_ok());
  ASSERT_TRUE(temp->write_at("mine", 0).is_ok());
  // The temporary is complete and ready, so the refusal is due to the taken name alone.
  EXPECT_EQ(temp->install_new(dir.path() / "VARNPAS.CFG").os_error(), EEXIST);
  EXPECT_EQ(read_bytes(dir.path() / "VARNPAS.CFG"), "theirs");
}

TEST(TempFile, ReplaceKeepsModeAndRefusesALinkInThePlace) {
  TempDir dir;
  const auto target = dir.path() / "VARN.DAT";
  write_bytes(target, "old");
  // The mode is set on the old file, so finding 0640 afterwards means that replace carried it over
  // to the new one.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    auto temp = TempFile::create(dir.path(), "VD", ".$$T");
    ASSERT_TRUE(temp.is_ok());
    ASSERT_TRUE(temp->write_at("new", 0).is_ok());
    ASSERT_TRUE(temp->replace(target).is_ok());
  }
  EXPECT_EQ(read_bytes(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const auto outside = dir.path() / "outside";
  write_bytes(outside, "keep me");
  const auto link = dir.path() / "LINKED.DAT";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  auto temp = TempFile::create(dir.path(), "VD", ".$$T");
  ASSERT_TRUE(temp.is_ok());
  // The link must be neither followed nor replaced: the file outside keeps its bytes, and the name
  // is still a link afterwards.
  EXPECT_EQ(temp->replace(link).os_error(), ELOOP);
  EXPECT_EQ(read_bytes(outside), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(TempFile, StaleOnlyWhenOldAndNobodyHoldsIt) {
  TempDir dir;
  auto live = TempFile::create(dir.path(), "VP", ".$$T");
  ASSERT_TRUE(live.is_ok());
  // Age is ruled out as the reason here, so the open temporary alone must keep it from being
  // stale.
  make_old(live->path());
  EXPECT_FALSE(TempFile::is_stale(live->path()));  // its creator still holds it

  auto young = TempFile::create(dir.path(), "VP", ".$$T");
  ASSERT_TRUE(young.is_ok());
  // release gives up the file without deleting it, as a killed station would leave it. Nobody
  // holds this one, so its age alone protects it.
  const auto young_name = young->release();
  EXPECT_FALSE(TempFile::is_stale(young_name));  // too young to tell

  auto left = TempFile::create(dir.path(), "VP", ".$$T");
  ASSERT_TRUE(left.is_ok());
  const auto left_name = left->release();
  make_old(left_name);
  EXPECT_TRUE(TempFile::is_stale(left_name));  // its creator is gone

  const auto link = dir.path() / "VPLINKED.$$T";
  // The link points to the file just found stale, so the answer must come from the link and not
  // from its target.
  ASSERT_EQ(::symlink(left_name.c_str(), link.c_str()), 0);
  EXPECT_FALSE(TempFile::is_stale(link));  // a link is never ours
}

}  // namespace
}  // namespace varn
