/*
 * Runs LowFiles by numbered handle on real files in a temporary directory, with names resolved
 * through DosPaths. The tests lay files out with the drive helper, then check what the calls
 * return and, after writes, what the disk holds. A handle keeps its position between calls and
 * error() keeps the code of the last failure, so the order of calls within a test matters.
 */
#include "platform/files/low_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;

class LowFilesTest : public ::testing::Test {
 protected:
  // Members are built in this order: paths needs the directory, and files needs paths.
  TempDir drive;
  DosPaths paths{drive.path()};
  LowFiles files{paths};
};

TEST_F(LowFilesTest, CreateEmptiesAnExistingFileAndWritesAtThePosition) {
  drive.write("VARNERR.TXT", "old contents, longer");
  const int h = files.create("varnerr.txt");
  ASSERT_GE(h, 5);
  EXPECT_EQ(drive.read("VARNERR.TXT"), "");
  EXPECT_EQ(files.write(h, "Date: x\r\n"), 9);
  EXPECT_EQ(files.seek(h, 0, LowFiles::from_current), 9);
  // "Date: " takes six bytes, so position 6 is the x, which the next write replaces without
  // shortening the file.
  EXPECT_EQ(files.seek(h, 6), 6);
  EXPECT_EQ(files.write(h, "y"), 1);
  EXPECT_TRUE(files.close(h));
  EXPECT_EQ(drive.read("VARNERR.TXT"), "Date: y\r\n");

  const int created = files.create("\\NEWDIR\\X.TXT");  // no such directory
  EXPECT_EQ(created, -1);
  EXPECT_EQ(files.error(), ENOENT);
}

TEST_F(LowFilesTest, ReadsDeliverNothingBeforeTheStartOrPastTheEnd) {
  drive.write("VARNPAS.DOC", "0123456789");
  const int h = files.open("varnpas.doc", LowFiles::read_write);
  ASSERT_GE(h, 0);
  EXPECT_EQ(files.seek(h, 0, LowFiles::from_end), 10);
  struct Case {
    int64_t position, count;
    std::string delivered;
  };
  // A read that starts before the file gets nothing even when its range reaches into it: five
  // bytes from -1 would cover 0 to 3. At 8 only two of the four bytes asked for exist.
  const Case cases[] = {{-5, 3, ""}, {-1, 5, ""}, {0, 4, "0123"}, {8, 4, "89"},
                        {10, 4, ""}, {20, 4, ""}, {3, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    char buffer[8] = "-------";
    EXPECT_EQ(files.seek(h, c.position), c.position) << "kept as asked";
    const int64_t n = files.read(h, buffer, c.count);
    EXPECT_EQ(std::string(buffer, n), c.delivered);
    EXPECT_EQ(std::string(buffer + n, 7 - n), std::string(7 - n, '-')) << "the rest untouched";
    // The position moves by what was delivered, not by the count asked for.
    EXPECT_EQ(files.seek(h, 0, LowFiles::from_current), c.position + n);
  }
  // From a position before the start, moving back into the file reads again.
  EXPECT_EQ(files.seek(h, -2048), -2048);
  EXPECT_EQ(files.seek(h, 2050, LowFiles::from_current), 2);
  char buffer[3];
  EXPECT_EQ(files.read(h, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(files.seek(h, -512, LowFiles::from_end), -502);
}

TEST_F(LowFilesTest, AccessModesAndFailures) {
  drive.write("F.TXT", "abc");
  std::filesystem::create_directory(drive / "DIR");
  char buffer[4];

  const int reading = files.open("f.txt");
  EXPECT_EQ(files.write(reading, "x"), 0);
  EXPECT_EQ(files.error(), EBADF);
  EXPECT_EQ(files.read(reading, buffer, 4), 3);
  EXPECT_EQ(files.error(), EBADF) << "the code of the last failed call stays";

  const int writing = files.open("F.TXT", LowFiles::write_only);
  EXPECT_EQ(files.read(writing, buffer, 4), 0);
  EXPECT_EQ(files.write(writing, "xy"), 2);
  EXPECT_EQ(drive.read("F.TXT"), "xyc");
  // Here -1 is the position reached, though a failed seek returns the same number.
  EXPECT_EQ(files.seek(writing, -1), -1);
  EXPECT_EQ(files.write(writing, "z"), 0) << "nothing is written before the start";

  EXPECT_EQ(files.open("missing.txt"), -1);
  EXPECT_EQ(files.error(), ENOENT);
  EXPECT_EQ(files.open("dir"), -1);
  EXPECT_EQ(files.error(), EISDIR);
  EXPECT_EQ(files.open("F.TXT", static_cast<LowFiles::Access>(3)), -1);

  EXPECT_EQ(files.read(99, buffer, 4), 0);
  EXPECT_EQ(files.write(-1, "x"), 0);
  EXPECT_EQ(files.seek(-1, 0), -1);
  EXPECT_FALSE(files.close(99));
  EXPECT_EQ(files.error(), EBADF);
}

TEST_F(LowFilesTest, TheLowestFreeHandleIsReused) {
  drive.write("A", "");
  const int a = files.open("a"), b = files.open("a"), c = files.open("a");
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  EXPECT_TRUE(files.close(b));
  // Closing b leaves a gap between a and c, and the next open fills it rather than going on after
  // c.
  EXPECT_EQ(files.open("a"), b);
  files.close_all();
  EXPECT_FALSE(files.close(a));
  EXPECT_EQ(files.open("a"), a);
}

}  // namespace
}  // namespace varn
