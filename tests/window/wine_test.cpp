// The Windows program as a user gets it: the zip that scripts/build-windows
// makes, unpacked, and tugdice.exe in it run under Wine on a private X server,
// driven with xdotool and checked from screenshots against the frames the
// program's own drawing code makes for the same folder, as the Linux program
// is checked.
//
// The installer that scripts/build-windows makes beside the zip is installed,
// upgraded and removed in the same Wine prefix, as a player would.
//
// Run after scripts/build-windows, with TUGDICE_SHIP_TESTS=1 (scripts/test
// does both); without it the tests are skipped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "folder_snapshot.hpp"
#include "model.hpp"
#include "click_checks.hpp"
#include "program_session.hpp"
#include "run_or_skip.hpp"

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
// no debug output, no offer to install its .NET or HTML engines, and no
// menu entries of this machine's own made for the Start-menu shortcuts that
// an installer makes.
std::map<std::string, std::string> WineEnvironment(const fs::path& prefix) {
  return {{"WINEPREFIX", prefix.string()},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};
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

  // Title, the board drawn from `folder`'s art, Escape; the Wine server goes
  // with the session.
  void TitleBoardEscape(const fs::path& folder) {
    ASSERT_NO_FATAL_FAILURE(StartAtTitle(folder));
    BoardState board;
    EXPECT_TRUE(session_->LeaveTitle(board));
    EndWithEscape();
    TearDown();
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

// The names of everything under `folder`, relative to it; none if it is not
// there.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

// Text as UTF-16 little-endian bytes, as Windows keeps it in files.
std::string Utf16(std::string_view text) {
  std::string bytes;
  for (const char c : text) bytes += {c, '\0'};
  return bytes;
}

TEST_F(WindowsProgram, TheZipHoldsTheProgramItsArtAReadmeAndTheLicences) {
  const std::set<std::string> expected{"tugdice.exe",   "README.txt",    "LICENSE.txt",  "NOTICES.txt",
                                       "art",           "art/blank.PNG", "art/draw.PNG", "art/arrow.PNG",
                                       "art/list.txt"};
  EXPECT_EQ(Names(world->Folder()), expected);
  testing::ExpectSameArt(world->Folder() / "art", TUGDICE_ART_DIR);
  const std::string readme = testing::ReadWholeFile(world->Folder() / "README.txt");
  for (const char* part : {"tugdice.exe", "art\\list.txt", "Wine", "Windows 10", "tugdice-windows-x86_64.msi",
                           "\"UTF-8\" or \"ANSI\"", "Notepad's \"Unicode\"", "LICENSE.txt", "NOTICES.txt"}) {
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  }
  const std::string licence = testing::ReadWholeFile(world->Folder() / "LICENSE.txt");
  EXPECT_NE(licence.find("MIT License\r\n\r\nCopyright (c) 2026 The tugdice developers"), std::string::npos);
  // The notice of every part linked in: SDL2, libpng, zlib, winpthreads and
  // the rest of the mingw-w64 run-time, and GCC's.
  const std::string notices = testing::ReadWholeFile(world->Folder() / "NOTICES.txt");
  for (const char* part : {"Sam Lantinga", "PNG Reference Library", "Jean-loup Gailly and Mark Adler",
                           "winpthreads", "Lockless Inc.", "the mingw-w64 project", "Lucent Technologies",
                           "GCC Runtime Library Exception"}) {
    EXPECT_NE(notices.find(part), std::string::npos) << part;
  }
  const std::string exe = testing::ReadWholeFile(world->Folder() / "tugdice.exe");
  EXPECT_NE(exe.find(Utf16("LegalCopyright")), std::string::npos);
  EXPECT_NE(exe.find(Utf16("Copyright (c) 2026 The tugdice developers")), std::string::npos);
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

// Clicks answer at once under Wine too: held 20 ms or not at all, on a zone
// and on Roll, each acts once and shows within a quarter of a second; clicks
// 150 ms apart all act.
TEST_F(WindowsProgram, EveryClickActsAtOnceHoweverShortAndHoweverSoonAfterTheLast) {
  ASSERT_NO_FATAL_FAILURE(StartAtTitle(world->Folder()));
  BoardState board;
  ASSERT_TRUE(session_->LeaveTitle(board));
  constexpr int kHolds[] = {20, 0};
  ASSERT_NO_FATAL_FAILURE(testing::EveryHoldActs(*session_, board, kHolds, std::chrono::milliseconds(250)));
  ASSERT_NO_FATAL_FAILURE(testing::QuickSuccessionActs(*session_, board));
  EndWithEscape();
  world->StopServer();
}

// At rest the Windows program sleeps as the Linux one does, through the same
// SDL backend: on the board its process goes to sleep far less often than the
// sixty times a second of a frame loop, and the first clicks after the rest
// act at once.
TEST_F(WindowsProgram, AtRestItSleepsAndTheFirstClickAfterActsAtOnce) {
  constexpr auto kWatched = std::chrono::seconds(3);
  // A frame loop would come to 180 and more; Wine's own threads and SDL's
  // timed work leave some room.
  constexpr long kMostSleeps = 30;
  ASSERT_NO_FATAL_FAILURE(StartAtTitle(world->Folder()));
  BoardState board;
  ASSERT_TRUE(session_->LeaveTitle(board));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const pid_t pid = session_->Process().Pid();
  const long before = testing::Sleeps(pid);
  std::this_thread::sleep_for(kWatched);
  EXPECT_LT(testing::Sleeps(pid) - before, kMostSleeps);
  constexpr int kHolds[] = {0};
  ASSERT_NO_FATAL_FAILURE(testing::EveryHoldActs(*session_, board, kHolds, std::chrono::milliseconds(250)));
  EndWithEscape();
  world->StopServer();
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
    ASSERT_NO_FATAL_FAILURE(TitleBoardEscape(folder));
    fs::remove_all(folder);
  }
}


// Where the installer puts things in the Wine prefix, for the user running
// the tests (Wine names the user's folder after the Unix user), in the
// prefix's own folders and as Windows names them.
struct InstallPlaces {
  fs::path programs;   // %LOCALAPPDATA%\Programs
  fs::path folder;     // %LOCALAPPDATA%\Programs\tugdice
  fs::path startMenu;  // the user's Start menu, Programs
  std::string windowsFolder;
};

InstallPlaces Places() {
  const passwd* user = getpwuid(geteuid());
  const std::string name = user != nullptr ? user->pw_name : "root";
  const fs::path profile = world->Prefix() / "drive_c/users" / name;
  return {profile / "AppData/Local/Programs", profile / "AppData/Local/Programs/tugdice",
          profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
          "C:\\users\\" + name + "\\AppData\\Local\\Programs\\tugdice\\"};
}

// Each of these runs without a display, and ends its Wine server with it:
// a program started later must start one that has its display.
::testing::AssertionResult Msiexec(const std::string& action, const fs::path& package) {
  const auto run = RunToEnd({{TUGDICE_WINE, "msiexec", action, package.string(), "/qn"}, package.parent_path(),
                             world->Env(), {"DISPLAY"}},
                            kWineBoot);
  world->StopServer();
  if (Succeeded(run)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "msiexec " << action << ": " << Output(run);
}

// How many products named tugdice the installed programs list.
int InstalledTugdice() {
  const auto listed =
      RunToEnd({{TUGDICE_WINE, "uninstaller", "--list"}, world->Prefix(), world->Env(), {"DISPLAY"}}, kWineBoot);
  world->StopServer();
  EXPECT_TRUE(Succeeded(listed)) << Output(listed);
  if (!listed) return -1;
  std::istringstream lines(listed->output);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    count += line.find("|||tugdice") != std::string::npos ? 1 : 0;
  }
  return count;
}

// Installed with msiexec, started as its Start-menu shortcut starts it (its
// target in its working folder); the player's changed list is kept by a
// newer version installed over it and is all that removal leaves; an
// unchanged list is removed with the rest.
TEST_F(WindowsProgram, TheInstallerInstallsForThePlayerKeepsTheirCommandsAndLeavesOnlyThem) {
  const InstallPlaces places = Places();
  // Wine removes the folders that an installer names before the files in
  // them, so an empty %LOCALAPPDATA%\Programs would stay; it is the
  // system's own folder of programs installed per user, there as soon as
  // any is, so the test starts with it there.
  fs::create_directories(places.programs);
  const std::set<std::string> programsBefore = Names(places.programs);
  const std::set<std::string> menuBefore = Names(places.startMenu);
  ASSERT_FALSE(fs::exists(places.folder));

  ASSERT_TRUE(Msiexec("/i", TUGDICE_WINDOWS_MSI));
  EXPECT_EQ(InstalledTugdice(), 1);
  EXPECT_EQ(Names(places.folder), Names(world->Folder()));
  for (const std::string& name : Names(world->Folder())) {
    if (!fs::is_regular_file(world->Folder() / name)) continue;
    EXPECT_EQ(testing::ReadWholeFile(places.folder / name), testing::ReadWholeFile(world->Folder() / name)) << name;
  }
  const std::string play = testing::ReadWholeFile(places.startMenu / "tugdice.lnk");
  EXPECT_NE(play.find(places.windowsFolder + "tugdice.exe"), std::string::npos);
  EXPECT_NE(play.find(Utf16(places.windowsFolder)), std::string::npos) << "its working folder";
  const std::string edit = testing::ReadWholeFile(places.startMenu / "Edit tugdice commands.lnk");
  EXPECT_NE(edit.find("C:\\windows\\notepad.exe"), std::string::npos);
  EXPECT_NE(edit.find(Utf16("\"" + places.windowsFolder + "art\\list.txt\"")), std::string::npos);

  {
    SCOPED_TRACE("started as its shortcut starts it");
    ASSERT_NO_FATAL_FAILURE(TitleBoardEscape(places.folder));
  }

  // The player's own commands, then a newer version installed over them.
  const std::string players = "Hold the ford\r\nBurn the bridge\r\nSend riders\r\n";
  std::ofstream(places.folder / "art/list.txt", std::ios::binary | std::ios::trunc) << players;
  const fs::path newer = scratch_.Path() / "tugdice-newer.msi";
  const auto made = RunToEnd({{TUGDICE_WINDOWS_INSTALLER, world->Folder().string(), TUGDICE_FORGET_DEFAULT_LIST,
                               TUGDICE_VERSION ".1", newer.string()},
                              scratch_.Path(), {}, {}});
  ASSERT_TRUE(Succeeded(made)) << Output(made);
  ASSERT_TRUE(Msiexec("/i", newer));
  EXPECT_EQ(InstalledTugdice(), 1) << "the newer version replaces the older one";
  EXPECT_EQ(testing::ReadWholeFile(places.folder / "art/list.txt"), players);
  {
    SCOPED_TRACE("the newer version shows the player's commands");
    ASSERT_NO_FATAL_FAILURE(TitleBoardEscape(places.folder));
  }

  ASSERT_TRUE(Msiexec("/x", newer));
  EXPECT_EQ(InstalledTugdice(), 0);
  std::set<std::string> programsLeft = programsBefore;
  programsLeft.insert({"tugdice", "tugdice/art", "tugdice/art/list.txt"});
  EXPECT_EQ(Names(places.programs), programsLeft);
  EXPECT_EQ(testing::ReadWholeFile(places.folder / "art/list.txt"), players);
  EXPECT_EQ(Names(places.startMenu), menuBefore);

  // Installed and removed with the default list untouched: nothing is left.
  fs::remove_all(places.folder);
  ASSERT_TRUE(Msiexec("/i", TUGDICE_WINDOWS_MSI));
  ASSERT_TRUE(Msiexec("/x", TUGDICE_WINDOWS_MSI));
  EXPECT_EQ(InstalledTugdice(), 0);
  EXPECT_EQ(Names(places.programs), programsBefore);
  EXPECT_EQ(Names(places.startMenu), menuBefore);
  world->StopServer();
  EXPECT_EQ(testing::ReadWholeFile(world->Prefix() / "user.reg").find("Software\\\\tugdice"), std::string::npos);
}

}  // namespace
}  // namespace tug

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tug::world = new tug::WineWorld;
  ::testing::AddGlobalTestEnvironment(tug::world);
  return tug::testing::RunAllTestsOrSkip();
}
