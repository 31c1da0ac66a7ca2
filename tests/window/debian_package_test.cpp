// The Debian package that scripts/build-deb makes, as a user has it: installed
// with apt; started from its desktop entry by a player who is not root, on a
// private X server, in the player's own folder, which the first start fills
// with the default art, and started again after the player changed the
// commands there; removed again without a trace but the player's folder.
//
// It installs into the machine's /usr, so it runs only when asked: after
// scripts/build-deb, with TUGDICE_SHIP_TESTS=1, as root (scripts/test does
// that); otherwise it is skipped. A tugdice package already installed is
// left alone and the test fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "player_folder.hpp"
#include "program_session.hpp"
#include "run_or_skip.hpp"

namespace tug {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Output;
using testing::RunToEnd;
using testing::Succeeded;

// Where the package puts things, and where the system's triggers write
// caches of them.
const fs::path kPlaces[] = {"/usr/games",          "/usr/libexec",        "/usr/share/tugdice",
                            "/usr/share/applications", "/usr/share/icons/hicolor", "/usr/share/metainfo",
                            "/usr/share/doc/tugdice",  "/usr/share/man/man6",      "/usr/share/lintian/overrides"};
// The player the menu entry is started for: nobody's user and group.
constexpr uid_t kPlayer = 65534;

bool ShipTestsAsked() {
  const char* asked = std::getenv("TUGDICE_SHIP_TESTS");
  return asked != nullptr && std::string_view(asked) == "1";
}

// The names of everything under the places above (caches may be rewritten
// by the install and removal, so only what exists counts).
std::set<std::string> NamesInPlaces() {
  std::set<std::string> names;
  for (const fs::path& place : kPlaces) {
    std::error_code error;
    if (!fs::exists(place, error)) continue;
    names.insert(place.string());
    for (const auto& entry : fs::recursive_directory_iterator(place, error)) names.insert(entry.path().string());
  }
  return names;
}

std::optional<testing::Finished> Apt(std::vector<std::string> args) {
  std::vector<std::string> argv{"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunToEnd({argv, "/", {{"DEBIAN_FRONTEND", "noninteractive"}}, {}}, 10min);
}

bool PackageInstalled() { return Succeeded(RunToEnd({{"dpkg", "-s", "tugdice"}, "/", {}, {}})); }

// Purges the package when the test ends, however it ends.
class Removal {
 public:
  ~Removal() {
    if (armed_) Apt({"purge", "tugdice"});
  }
  void Arm() { armed_ = true; }
  ::testing::AssertionResult Now() {
    armed_ = false;
    const auto purged = Apt({"purge", "tugdice"});
    if (Succeeded(purged)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Output(purged);
  }

 private:
  bool armed_ = false;
};

TEST(DebianPackage, InstallsWithAptRunsFromItsDesktopEntryForAPlayerAndLeavesOnlyTheirFolderWhenPurged) {
  if (!ShipTestsAsked()) GTEST_SKIP() << "set TUGDICE_SHIP_TESTS=1 after scripts/build-deb to run this (as root)";
  ASSERT_EQ(geteuid(), 0u) << "installing a package needs root";
  ASSERT_TRUE(fs::exists(TUGDICE_DEB)) << TUGDICE_DEB << " is missing: run scripts/build-deb";
  ASSERT_FALSE(PackageInstalled()) << "a tugdice package is installed already; this test will not touch it";
  const std::set<std::string> before = NamesInPlaces();

  Removal removal;
  removal.Arm();
  const auto installed = Apt({"install", "--no-install-recommends", TUGDICE_DEB});
  ASSERT_TRUE(Succeeded(installed)) << Output(installed);
  ASSERT_TRUE(PackageInstalled());

  const testing::MenuEntry entry = testing::ReadMenuEntry("/usr/share/applications/tugdice.desktop");
  ASSERT_EQ(entry.start, std::vector<std::string>{"/usr/libexec/tugdice/launch"});
  ASSERT_EQ(entry.edit, (std::vector<std::string>{"/usr/libexec/tugdice/launch", "--edit"}));
  const fs::path data = "/usr/share/tugdice";
  testing::ExpectSameArt(data / "art", TUGDICE_ART_DIR);
  EXPECT_TRUE(fs::exists("/usr/share/metainfo/org.tugdice.tugdice.metainfo.xml"));
  EXPECT_TRUE(fs::exists("/usr/share/icons/hicolor/256x256/apps/tugdice.png"));
  const auto manual = RunToEnd({{"man", "-P", "cat", "tugdice"}, "/", {{"MANWIDTH", "80"}}, {}});
  EXPECT_TRUE(Succeeded(manual) && manual->output.find("$XDG_DATA_HOME/tugdice") != std::string::npos)
      << Output(manual);

  // The player's home, theirs alone, in a folder that they may pass through.
  testing::TempFolder scratch;
  fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path home = scratch.Path() / "home";
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), kPlayer, kPlayer), 0);
  std::vector<std::string> asPlayer{"setpriv", "--reuid=" + std::to_string(kPlayer),
                                    "--regid=" + std::to_string(kPlayer), "--clear-groups", "--"};
  asPlayer.insert(asPlayer.end(), entry.start.begin(), entry.start.end());
  const fs::path playerFolder = home / ".local/share/tugdice";
  testing::PlaysFromThePlayersFolder({asPlayer, home, {{"HOME", home.string()}}, {"XDG_DATA_HOME"}}, data,
                                     playerFolder);
  struct stat made {};
  ASSERT_EQ(stat((playerFolder / "art/blank.PNG").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, kPlayer);

  ASSERT_TRUE(removal.Now());
  EXPECT_FALSE(PackageInstalled());
  const std::set<std::string> after = NamesInPlaces();
  for (const std::string& name : after) EXPECT_EQ(before.count(name), 1u) << name << " was left behind";
  for (const std::string& name : before) EXPECT_EQ(after.count(name), 1u) << name << " went missing";
  EXPECT_EQ(testing::ReadWholeFile(playerFolder / "art/list.txt"), testing::kPlayersList);
}

}  // namespace
}  // namespace tug

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return tug::testing::RunAllTestsOrSkip();
}
