// The suite on a real SMB share, end to end: two stations (two varnpas
// processes in two terminals) working in one suite directory on the share
// that tests/share/with_smb_share.sh mounted, and the files they leave read
// back on the server's side by the independent readers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/ntx_verifier.h"
#include "support/end_to_end.h"
#include "support/password_fixture.h"
#include "support/python_reader.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/varn_dat_bytes.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;

// The share as the stations see it and as the server stores it.
struct Share {
  std::filesystem::path client, server;
  static std::optional<Share> mounted() {
    const char* client = std::getenv("VARN_SHARE_DIR");
    const char* server = std::getenv("VARN_SHARE_SERVER_DIR");
    if (client == nullptr || server == nullptr) return std::nullopt;
    return Share{client, server};
  }
  // Where the server keeps a file that a station sees at path.
  std::filesystem::path on_server(const std::filesystem::path& path) const {
    return server / path.lexically_relative(client);
  }
};

// A station: the program in a terminal of its own, working in drive.
TmuxSession::Options station_on(const std::filesystem::path& drive) {
  TmuxSession::Options options;
  options.working_directory = drive;
  return options;
}

// Each call on the share is a round trip to the server: waits get more time.
constexpr std::chrono::seconds kShareWait{20};

// The record lines of an independent reader's output (the password
// table's reader ends with a "size N" line).
size_t records_in(const std::string& read) {
  size_t records = 0;
  for (size_t at = 0; at < read.size(); at = read.find('\n', at) + 1) {
    if (read.compare(at, 5, "size ") != 0) ++records;
    if (read.find('\n', at) == std::string::npos) break;
  }
  return records;
}

TEST(SuiteOnShare, TwoStationsInstallSignInEditTakeNotesAndSeeEachOthersWork) {
  const auto share = Share::mounted();
  if (!share) GTEST_SKIP() << "no share mounted (VARN_SHARE_DIR): run under tests/share/with_smb_share.sh";
  TempDir drive;  // on the share: on_share.sh points TMPDIR there
  ASSERT_EQ(drive.path().string().rfind(share->client.string(), 0), 0u) << drive.path();
  ASSERT_TRUE(make_demo_suite(drive.path()));
  std::filesystem::create_directory(drive / "SHOP");
  const std::filesystem::path server_drive = share->on_server(drive.path());
  ASSERT_TRUE(std::filesystem::exists(server_drive / "VARNPAS.DOC"));

  // The first station: the first start writes VARN.DAT.
  TmuxSession a(station_on(drive.path()));
  ASSERT_TRUE(a.ready()) << a.screen();
  a.start();
  ASSERT_TRUE(a.wait_for("VARN Menu", kShareWait)) << a.screen();
  EXPECT_EQ(read_bytes(server_drive / "VARN.DAT"), shell_testing::default_file());

  // POS installed in another directory: its table made, VARN.DAT rewritten.
  a.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(a.wait_for("Install?  (Y/N)", kShareWait)) << a.screen();
  a.keys({"Y"});
  ASSERT_TRUE(a.wait_for("Enter Drive/Directory/Location: \\VARNPOS\\", kShareWait)) << a.screen();
  a.keys({"C-y"});
  a.type("\\SHOP\\");
  a.keys({"Enter"});
  ASSERT_TRUE(a.wait_for("Enter Your Password:", kShareWait)) << a.screen();
  EXPECT_EQ(read_bytes(server_drive / "VARN.DAT"), shell_testing::default_file("\\SHOP\\"));
  EXPECT_EQ(records_in(python_reader_output("tests/passwords/read_password_table.py",
                                          server_drive / "SHOP" / "VARNPAS.CFG")),
            3u);

  // Signed in: a user added, another renamed, the new one marked.
  a.type("VARN");
  a.keys({"Enter"});
  ASSERT_TRUE(a.wait_for("[ BROWSE PASSWORDS - \\SHOP\\ ]", kShareWait)) << a.screen();
  ASSERT_TRUE(a.wait_for("1/3", kShareWait)) << a.screen();
  a.keys({"C-n"});
  ASSERT_TRUE(a.wait_for("[ Add Record ]", kShareWait)) << a.screen();
  a.type("NEWPW");
  a.keys({"Enter"});
  a.type("NEW USER");
  a.keys({"C-w"});
  ASSERT_TRUE(a.wait_for("4/4", kShareWait)) << a.screen();
  a.keys({"Up"});
  ASSERT_TRUE(a.wait_for("3/4", kShareWait)) << a.screen();
  a.keys({"F2"});
  ASSERT_TRUE(a.wait_for("[ Edit Record ]", kShareWait)) << a.screen();
  a.keys({"Enter", "Home", "C-y"});
  a.type("EDITED USER");
  a.keys({"C-w"});
  ASSERT_TRUE(a.wait_until_gone("[ Edit Record ]", kShareWait)) << a.screen();
  ASSERT_TRUE(a.wait_for("EDITED USER", kShareWait)) << a.screen();
  a.keys({"Down"});
  ASSERT_TRUE(a.wait_for("4/4", kShareWait)) << a.screen();
  a.keys({"C-u"});
  ASSERT_TRUE(a.wait_for("<DELETED>", kShareWait)) << a.screen();

  // A help note saved (the help index is built for it), then the manual.
  a.keys({"F1"});
  ASSERT_TRUE(a.wait_for("the BROWSE screen are:", kShareWait)) << a.screen();
  a.keys({"Space"});
  ASSERT_TRUE(a.wait_for("No Online Help Messages Exist for this prompt...", kShareWait)) << a.screen();
  a.keys({"Space"});
  ASSERT_TRUE(a.wait_until_gone("No Online Help Messages", kShareWait)) << a.screen();
  a.type("Shared on ");
  ASSERT_TRUE(a.wait_for("1/10", kShareWait)) << a.screen();
  a.type("the server.");
  ASSERT_TRUE(a.wait_for("1/21", kShareWait)) << a.screen();
  a.keys({"C-w"});
  ASSERT_TRUE(a.wait_until_gone("Ctrl W (Save Changes)", kShareWait)) << a.screen();
  a.keys({"F1"});
  ASSERT_TRUE(a.wait_for("the BROWSE screen are:", kShareWait)) << a.screen();
  a.keys({"Space"});
  ASSERT_TRUE(a.wait_for("Shared on the server.", kShareWait)) << a.screen();
  a.keys({"F1"});
  ASSERT_TRUE(a.wait_for("TABLE OF CONTENTS", kShareWait)) << a.screen();
  a.keys({"Escape"});
  ASSERT_TRUE(a.wait_for("Shared on the server.", kShareWait)) << a.screen();
  a.keys({"Escape"});
  ASSERT_TRUE(a.wait_until_gone("Ctrl W (Save Changes)", kShareWait)) << a.screen();
  ASSERT_TRUE(a.wait_for("BROWSE PASSWORDS", kShareWait)) << a.screen();

  // The second station, while the first still has the table open: POS is
  // installed where the first put it, and all of it is there.
  {
    TmuxSession b(station_on(drive.path()));
    ASSERT_TRUE(b.ready()) << b.screen();
    b.start();
    ASSERT_TRUE(b.wait_for("VARN Menu", kShareWait)) << b.screen();
    b.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(b.wait_for("Enter Your Password:", kShareWait)) << b.screen();
    b.type("VARN");
    b.keys({"Enter"});
    ASSERT_TRUE(b.wait_for("[ BROWSE PASSWORDS - \\SHOP\\ ]", kShareWait)) << b.screen();
    ASSERT_TRUE(b.wait_for("1/4", kShareWait)) << b.screen();
    EXPECT_THAT(b.screen(), HasSubstr("EDITED USER"));
    b.keys({"Down", "Down", "Down"});
    ASSERT_TRUE(b.wait_for("4/4", kShareWait)) << b.screen();
    EXPECT_TRUE(b.wait_for("<DELETED>", kShareWait)) << b.screen();
    b.keys({"F1"});
    ASSERT_TRUE(b.wait_for("the BROWSE screen are:", kShareWait)) << b.screen();
    b.keys({"Space"});
    ASSERT_TRUE(b.wait_for("Shared on the server.", kShareWait)) << b.screen();
    b.keys({"Escape"});
    ASSERT_TRUE(b.wait_until_gone("Ctrl W (Save Changes)", kShareWait)) << b.screen();
    b.keys({"Escape"});
    ASSERT_TRUE(b.wait_for("SELECT VARN MODULE", kShareWait)) << b.screen();
    b.keys({"Escape"});
    EXPECT_EQ(b.wait_for_exit(kShareWait), 0) << b.screen();
  }

  // The first station ends through the error screen: a module directory
  // that is not there.
  ASSERT_FALSE(std::filesystem::exists(drive / "NOWHERE"));
  a.keys({"Escape"});
  ASSERT_TRUE(a.wait_for("SELECT VARN MODULE", kShareWait)) << a.screen();
  a.keys({"Home", "Enter"});
  ASSERT_TRUE(a.wait_for("Install?  (Y/N)", kShareWait)) << a.screen();
  a.keys({"Y"});
  ASSERT_TRUE(a.wait_for("Enter Drive/Directory/Location:", kShareWait)) << a.screen();
  a.keys({"C-y"});
  a.type("\\NOWHERE\\");
  a.keys({"Enter"});
  ASSERT_TRUE(a.wait_for("*** An unrecoverable error has occurred! ***", kShareWait)) << a.screen();
  ASSERT_TRUE(a.wait_for("Press any key to continue...", kShareWait)) << a.screen();
  a.type("x");
  EXPECT_EQ(a.wait_for_exit(kShareWait), 0) << a.screen();

  // On the server's side.
  const std::string log = read_bytes(server_drive / "VARNERR.TXT");
  EXPECT_THAT(log, HasSubstr("** Error: Proc FOPENPAS line "));
  EXPECT_THAT(log, ::testing::EndsWith(", open error \\NOWHERE\\VARNPAS.CFG (2): No such file or directory\r\n"));

  const std::string users =
      python_reader_output("tests/passwords/read_password_table.py", server_drive / "SHOP" / "VARNPAS.CFG");
  EXPECT_EQ(records_in(users), 4u) << users;
  EXPECT_EQ(users.rfind(" |MASTER|" + hex_of(scramble_password("VARN")) + "|", 0), 0u) << users;
  EXPECT_THAT(users, HasSubstr(" |EDITED USER|"));
  EXPECT_THAT(users, HasSubstr("*|NEW USER|" + hex_of(scramble_password("NEWPW")) + "|"));

  const std::string notes =
      python_reader_output("tests/help/read_help_table.py", server_drive / "VARN" / "VARNHELP.DBF");
  EXPECT_THAT(notes, HasSubstr("VARNPAS|DBEDIT||Shared on the server.|" + today_iso() + "|MASTER\n"));
  auto index = db::verify_ntx(server_drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(index) << index.status().message();
  EXPECT_EQ(index->entries, records_in(notes)) << notes;
}

}  // namespace
}  // namespace varn::testing
