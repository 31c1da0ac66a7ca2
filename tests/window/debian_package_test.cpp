// The Debian package that scripts/build-deb makes, as a user has it: installed
// with apt, started from its desktop entry's Exec in its Path on a private X
// server, ended with Escape, and removed again without a trace.
//
// It installs into the machine's /usr, so it runs only when asked: after
// scripts/build-deb, with TUGDICE_SHIP_TESTS=1, as root (scripts/test does
// that); otherwise it is skipped. A tugdice package already installed is
// left alone and the test fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "desktop_entry.hpp"
#include "program_session.hpp"

namespace tug {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Output;
using testing::RunToEnd;
using testing::Succeeded;

// Where the package puts things, and where the system's triggers write
// caches of them.
const fs::path kPlaces[] = {"/usr/games",      "/usr/share/tugdice",        "/usr/share/applications",
                            "/usr/share/icons/hicolor", "/usr/share/metainfo", "/usr/share/doc/tugdice"};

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

TEST(DebianPackage, InstallsWithAptRunsFromItsDesktopEntryAndLeavesNothingWhenRemoved) {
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

  const fs::path entryFile = "/usr/share/applications/tugdice.desktop";
  const auto validation = RunToEnd({{"desktop-file-validate", entryFile.string()}, "/", {}, {}});
  EXPECT_TRUE(Succeeded(validation) && validation->output.empty()) << Output(validation);
  auto keys = testing::DesktopEntryKeys(testing::ReadWholeFile(entryFile));
  const std::vector<std::string> command = testing::ExecArguments(keys["Exec"]);
  const fs::path folder = testing::Unescaped(keys["Path"]);
  ASSERT_EQ(command, std::vector<std::string>{"/usr/games/tugdice"}) << keys["Exec"];
  ASSERT_EQ(folder, "/usr/share/tugdice") << keys["Path"];
  for (const char* file : {"blank.PNG", "draw.PNG", "arrow.PNG", "list.txt"}) {
    EXPECT_EQ(testing::ReadWholeFile(folder / "art" / file), testing::ReadWholeFile(fs::path(TUGDICE_ART_DIR) / file))
        << file;
  }
  EXPECT_TRUE(fs::exists("/usr/share/metainfo/org.tugdice.tugdice.metainfo.xml"));
  EXPECT_TRUE(fs::exists("/usr/share/icons/hicolor/256x256/apps/tugdice.png"));

  testing::TitleBoardEscape({command, folder, {}, {}}, folder);

  ASSERT_TRUE(removal.Now());
  EXPECT_FALSE(PackageInstalled());
  const std::set<std::string> after = NamesInPlaces();
  for (const std::string& name : after) EXPECT_EQ(before.count(name), 1u) << name << " was left behind";
  for (const std::string& name : before) EXPECT_EQ(after.count(name), 1u) << name << " went missing";
}

}  // namespace
}  // namespace tug
