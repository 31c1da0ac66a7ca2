// The Windows program as a user gets it: the zip that scripts/build-windows
// makes, unpacked, and tugdice.exe in it run under Wine on a private X server,
// driven with xdotool and checked from screenshots against the frames the
// program's own drawing code makes for the same folder, as the Linux program
// is checked.
//
// Run after scripts/build-windows, with TUGDICE_SHIP_TESTS=1 (scripts/test
// does both); without it the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "folder_snapshot.hpp"
#include "model.hpp"
#include "program_session.hpp"

namespace tug {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AllAt;
using testing::AllLocked;
using testing::BoardState;
using testing::Output;
using testing::RunToEnd;
using testing::Succeeded;
using testing::ProgramSession;

constexpr std::array<const char*, 4> kArtFiles{"blank.PNG", "draw.PNG", "arrow.PNG", "list.txt"};
// Wine starts more slowly than a Linux program, the more so on a busy machine.
constexpr auto kWinePatience = std::chrono::seconds(60);
constexpr auto kEndLimit = std::chrono::seconds(20);
// Making a fresh Wine prefix.
constexpr auto kWineBoot = std::chrono::minutes(5);

bool ShipTestsAsked() {
  const char* asked = std::getenv("TUGDICE_SHIP_TESTS");
  return asked != nullptr && std::string_view(asked) == "1";
}

// What Wine needs to run a program without questions: a prefix of its own,
// no debug output, and no offer to install its .NET or HTML engines.
std::map<std::string, std::string> WineEnvironment(const fs::path& prefix) {
  return {{"WINEPREFIX", prefix.string()}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

// One Wine prefix for the whole test program, made once, since making one
// takes a while; and the zip unpacked once.
class WineWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ShipTestsAsked()) return;
    const auto unpacked = RunToEnd({{TUGDICE_CMAKE, "-E", "tar", "xf", TUGDICE_WINDOWS_ZIP}, unpacked_.Path(), {}, {}});
    ASSERT_TRUE(Succeeded(unpacked)) << TUGDICE_WINDOWS_ZIP << ": " << Output(unpacked);
    // Made without a display: nothing of it may show on a test's screen.
    const auto booted = RunToEnd({{TUGDICE_WINE, "wineboot", "--init"}, prefix_.Path(), Env(), {"DISPLAY"}}, kWineBoot);
    ASSERT_TRUE(Succeeded(booted)) << Output(booted);
    StopServer();
  }
  void TearDown() override {
    if (ShipTestsAsked()) StopServer();
  }

  std::map<std::string, std::string> Env() const { return WineEnvironment(prefix_.Path()); }
  const fs::path& Prefix() const { return prefix_.Path(); }
  fs::path Folder() const { return unpacked_.Path() / "tugdice"; }

  // Ends the prefix's Wine server and every Wine process with it, and waits
  // for that: each test's X server goes away after the test.
  void StopServer() const {
    RunToEnd({{TUGDICE_WINESERVER, "-k"}, prefix_.Path(), Env(), {}});
    RunToEnd({{TUGDICE_WINESERVER, "-w"}, prefix_.Path(), Env(), {}});
  }

 private:
  testing::TempFolder prefix_;
  testing::TempFolder unpacked_;
};

WineWorld* world = nullptr;

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ShipTestsAsked()) GTEST_SKIP() << "set TUGDICE_SHIP_TESTS=1 after scripts/build-windows to run these";
  }
  void TearDown() override {
    if (session_ != nullptr) world->StopServer();
    session_.reset();
  }

  // Starts tugdice.exe in `folder` under Wine, up to its title screen.
  void StartAtTitle(const fs::path& folder) {
    testing::SessionTiming timing;
    timing.patience = kWinePatience;
    timing.takesXFocus = false;
    session_ = std::make_unique<ProgramSession>(
        testing::Launch{{TUGDICE_WINE, (folder / "tugdice.exe").string()}, folder, world->Env(), {}}, folder, timing);
    ASSERT_TRUE(session_->StartAtTitle());
  }

  void EndWithEscape() {
    session_->Key("Escape");
    EXPECT_TRUE(session_->EndsWithin(kEndLimit, 0));
  }

  // A copy of the unpacked folder to spoil.
  fs::path Copy() {
    const fs::path copy = scratch_.Path() / "tugdice";
    fs::copy(world->Folder(), copy, fs::copy_options::recursive);
    return copy;
  }

  std::unique_ptr<ProgramSession> session_;
  testing::TempFolder scratch_;
};

TEST_F(WindowsProgram, TheZipHoldsTheProgramItsArtAndAReadmeWithTheLicences) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(world->Folder())) {
    names.insert(fs::relative(entry.path(), world->Folder()).generic_string());
  }
  const std::set<std::string> expected{"tugdice.exe",   "README.txt",    "art",          "art/blank.PNG",
                                       "art/draw.PNG", "art/arrow.PNG", "art/list.txt"};
  EXPECT_EQ(names, expected);
  for (const char* file : kArtFiles) {
    EXPECT_EQ(testing::ReadWholeFile(world->Folder() / "art" / file),
              testing::ReadWholeFile(fs::path(TUGDICE_ART_DIR) / file))
        << file;
  }
  const std::string readme = testing::ReadWholeFile(world->Folder() / "README.txt");
  for (const char* part : {"tugdice.exe", "art\\list.txt", "Wine", "Windows 10", "Sam Lantinga",
                           "PNG Reference Library", "Jean-loup Gailly and Mark Adler"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
}

// The program stands alone: it imports only DLLs that Windows itself has (the
// Wine prefix's system folder holds a stand-in for each of those). It is a
// window program, not a console one, and carries its icon and its manifest.
TEST_F(WindowsProgram, TheProgramNeedsNoDllOfItsOwnAndCarriesItsIconAndManifest) {
  const auto dump = testing::Capture({TUGDICE_OBJDUMP, "-p", (world->Folder() / "tugdice.exe").string()});
  ASSERT_TRUE(dump.has_value());
  std::istringstream lines(*dump);
  std::string line;
  int dlls = 0;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string dll = line.substr(at + 10);
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(fs::exists(world->Prefix() / "drive_c/windows/system32" / dll)) << dll << " is not a system DLL";
    ++dlls;
  }
  EXPECT_GT(dlls, 0);
  EXPECT_NE(dump->find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos);

  const std::string exe = testing::ReadWholeFile(world->Folder() / "tugdice.exe");
  EXPECT_NE(exe.find("PerMonitorV2"), std::string::npos);
  const std::string icon = testing::ReadWholeFile(fs::path(TUGDICE_ICON_DIR) / "48x48/tugdice.png");
  ASSERT_FALSE(icon.empty());
  EXPECT_NE(exe.find(icon), std::string::npos);
}

// Device names (CON, NUL, COM1, art\NUL.txt), folders and pipes count as
// missing, and files are read as raw bytes: checked by a small Windows program
// that scripts/build-windows builds beside tugdice.exe.
TEST_F(WindowsProgram, ProgramPathsOpenOnlyFilesOnADiskAndReadThemAsRawBytes) {
  const auto checked =
      RunToEnd({{TUGDICE_WINE, TUGDICE_WINDOWS_FILE_CHECKS}, scratch_.Path(), world->Env(), {"DISPLAY"}}, kWineBoot);
  EXPECT_TRUE(Succeeded(checked)) << Output(checked);
  world->StopServer();
}

// Title, Enter, Roll, Auto, Reset, a minus and a plus zone, Escape: each
// screen equals the frame the program's own drawing makes for the board read
// back from it, and the folder it runs in is left as it was.
TEST_F(WindowsProgram, PlaysATurnFromTheUnpackedZipAndWritesNothingIntoItsFolder) {
  const fs::path folder = world->Folder();
  const hostile::FolderSnapshot before = hostile::TakeSnapshot(folder);
  ASSERT_NO_FATAL_FAILURE(StartAtTitle(folder));
  BoardState board;
  ASSERT_TRUE(session_->LeaveTitle(board));

  const BoardState start = board;
  session_->Click(testing::kRollX, testing::kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board, [&](const BoardState& b) { return b.dice != start.dice; }));

  session_->Click(testing::kAutoX, testing::kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board, AllLocked));

  session_->Click(testing::kResetX, testing::kButtonsY);
  ASSERT_TRUE(session_->ShowsBoard(board, [](const BoardState& b) { return AllAt(b, kMiddle); }));

  // The bottom row's minus zone, then the top row's plus zone.
  session_->Click(100, 663);
  ASSERT_TRUE(session_->ShowsBoard(board, [](const BoardState& b) { return b.values[0] == kMiddle - 1; }));
  session_->Click(940, 143);
  ASSERT_TRUE(session_->ShowsBoard(
      board, [](const BoardState& b) { return b.values[0] == kMiddle - 1 && b.values[4] == kMiddle + 1; }));
  EXPECT_EQ(board.markerX[4] - board.markerX[0], 2 * 57);

  EndWithEscape();
  world->StopServer();
  hostile::ExpectSameFolder(before, hostile::TakeSnapshot(folder));
}

// Spoilt folders behave as on Linux: the board is what the Linux drawing code
// makes of the same folder, and the program ends cleanly.
TEST_F(WindowsProgram, MissingArtABrokenPictureAndAFolderNamedListTxtAreLeftOut) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& folder);
  };
  const Case cases[] = {
      {"no art folder", [](const fs::path& folder) { fs::remove_all(folder / "art"); }},
      {"a broken background picture",
       [](const fs::path& folder) {
         const std::string png = testing::ReadWholeFile(folder / "art/blank.PNG");
         std::ofstream(folder / "art/blank.PNG", std::ios::binary | std::ios::trunc) << png.substr(0, png.size() / 2);
       }},
      {"a folder named list.txt",
       [](const fs::path& folder) {
         fs::remove(folder / "art/list.txt");
         fs::create_directory(folder / "art/list.txt");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Copy();
    c.spoil(folder);
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(folder));
    BoardState board;
    EXPECT_TRUE(session_->LeaveTitle(board));
    EndWithEscape();
    TearDown();
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace tug

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tug::world = new tug::WineWorld;
  ::testing::AddGlobalTestEnvironment(tug::world);
  return RUN_ALL_TESTS();
}
