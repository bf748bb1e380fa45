#include "platform/files/installed_files.h"

#include <gtest/gtest.h>

namespace varn::testing {
namespace {

// The install layout: bin/ and share/varnpas/ side by side under one prefix.
TEST(InstalledFilesTest, TheDataDirectoryIsShareVarnpasBesideTheProgramsBin) {
  EXPECT_EQ(installed_data_directory("/usr/bin/varnpas"), "/usr/share/varnpas");
  EXPECT_EQ(installed_data_directory("/tmp/root/usr/local/bin/varnpas"), "/tmp/root/usr/local/share/varnpas");
}

TEST(InstalledFilesTest, TheRunningProgramsOwnIsFoundFromItsLocation) {
  const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(installed_data_directory(), installed_data_directory(here));
}

}  // namespace
}  // namespace varn::testing
