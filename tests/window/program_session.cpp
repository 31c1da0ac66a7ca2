/*
 * Drives the program on a private X server and judges it by what the screen shows. StartAtTitle
 * must come first, as it creates the server, the process and the X connection that the other calls
 * use. Keys and clicks go out through xdotool, except in ClickTimed, which uses the session's own
 * connection for timing. The waits for a screen go through Await, which takes screenshots until
 * one matches, the time is up or the program ends. A board is first read into values and then
 * compared with a fresh drawing of those values.
 */
#include "program_session.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

namespace tug::testing {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Screenshots are kept under the test's name in the test's working folder,
// so the last one is there to look at when a test fails.
std::string ShotName() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "session";
  for (char& c : name) {
    // Parameterized tests have slashes in their names, which would be taken for folders in the
    // file name.
    if (c == '/') c = '_';
  }
  return name + ".xwd";
}

// The sum over the process's threads of what `read` finds in each thread's
// file `name` under /proc (threads that have gone count nothing).
template <typename Read>
auto SumOverThreads(pid_t pid, const char* name, Read read) {
  // The total has the type that `read` returns and starts at zero, so a process with no readable
  // threads gives 0.
  decltype(read(std::declval<std::ifstream&>())) total{};
  std::error_code error;
  // With the error code, a process that has already gone yields an empty range here where the
  // other form would throw.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream file(task.path() / name);
    total += read(file);
  }
  return total;
}

// How long the process's threads have waited for a processor while ready to
// run, in milliseconds (the second figure of each thread's schedstat).
double RunQueueWaitMs(pid_t pid) {
  return SumOverThreads(pid, "schedstat", [](std::ifstream& schedstat) {
    unsigned long long running = 0, waiting = 0;
    // The figures are in nanoseconds: 2500000 becomes 2.5 ms. A file that cannot be read counts as
    // 0.
    return schedstat >> running >> waiting ? static_cast<double>(waiting) / 1e6 : 0.0;
  });
}

// Where a click shows on the board: a column through every left die and a
// row through each marker.
std::vector<unsigned long> ClickArea(XClient& client) {
  constexpr int kDiceColumn = 72;
  constexpr std::array<int, kSliderCount> kMarkerRows{686, 556, 426, 296, 166};
  // Only one column and a few rows are fetched, far less than the full screen, so that ClickTimed
  // can look often. The strips always come in the same order, which lets two readings be compared
  // as whole vectors.
  std::vector<unsigned long> pixels = client.Pixels(kDiceColumn, 0, 1, kScreenHeight);
  for (const int y : kMarkerRows) {
    const auto row = client.Pixels(0, y, kScreenWidth, 1);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

// The first window id in xdotool's output, or 0.
unsigned long WindowId(const std::optional<std::string>& output) {
  // strtoul stops at the first character that is not a digit, so of several lines only the first
  // id counts, and empty output gives 0.
  return output ? std::strtoul(output->c_str(), nullptr, 10) : 0;
}

}  // namespace

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!Run(argv)) ADD_FAILURE() << "xdotool " << args.front() << " failed";
}

ProgramSession::ProgramSession(Launch launch, const std::filesystem::path& artFolderOwner, SessionTiming timing)
    : launch_(std::move(launch)), expected_(artFolderOwner), timing_(timing), shotName_(ShotName()) {}

ProgramSession::~ProgramSession() {
  // The X connection goes before the server: Xlib ends a process whose
  // server disappears under it.
  client_.reset();
  process_.reset();
  server_.reset();
}

AssertionResult ProgramSession::StartAtTitle() {
  std::string why;
  server_ = XServer::Start(kScreenWidth, kScreenHeight, 24, why);
  if (server_ == nullptr) return AssertionFailure() << why;
  // The child's environment is built inside Start, so DISPLAY has to be set before that call.
  launch_.setEnv["DISPLAY"] = server_->Name();
  process_ = ProgramProcess::Start(launch_, why);
  if (process_ == nullptr) return AssertionFailure() << why;
  client_ = std::make_unique<XClient>();
  if (!client_->Connected()) return AssertionFailure() << "no connection to " << server_->Name();
  const auto title = TitleFrame(launch_.workDir, why);
  if (!title) return AssertionFailure() << why;
  if (AssertionResult shown = Shows(*title); !shown) return shown;
  // A key sent before the window has the focus would be cleared when the
  // focus arrives.
  const bool focused = PollUntil(
      [&] {
        const unsigned long window = Window();
        // The test against 0 comes first: without it, a missing window and a failed focus query
        // would both be 0 and pass as equal.
        return window != 0 &&
               (!timing_.takesXFocus || WindowId(Capture({"xdotool", "getwindowfocus"})) == window);
      },
      timing_.patience);
  if (!focused) return AssertionFailure() << "the program's window never got the keyboard focus";
  // Nothing outside the program shows when SDL has passed the focus on.
  std::this_thread::sleep_for(timing_.settle);
  return AssertionSuccess();
}

AssertionResult ProgramSession::LeaveTitle(BoardState& seen) {
  constexpr auto kPressAgain = std::chrono::seconds(2);
  auto pressed = std::chrono::steady_clock::now();
  Key("Return");
  return Await(
      [&](const Screenshot& shot, std::string& why) {
        return ReadsAs(shot, seen, [](const BoardState& b) { return AllAt(b, kMiddle); }, why);
      },
      [&] {
        // This runs before every screenshot, but Enter is sent again only when two seconds have
        // passed since the last press.
        if (std::chrono::steady_clock::now() - pressed < kPressAgain) return;
        Key("Return");
        pressed = std::chrono::steady_clock::now();
      });
}

unsigned long ProgramSession::Window() {
  return WindowId(Capture({"xdotool", "search", "--name", "^tugdice$"}));
}

void ProgramSession::Key(const std::string& name) { Xdotool({"key", name}); }

void ProgramSession::Click(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  Xdotool({"mousedown", "1"});
  // Without the pause the press could begin and end between two frames and go unseen.
  std::this_thread::sleep_for(timing_.hold);
  Xdotool({"mouseup", "1"});
}

long Sleeps(pid_t pid) {
  return SumOverThreads(pid, "status", [](std::ifstream& status) {
    for (std::string line; std::getline(status, line);) {
      // Matching the start of the line keeps out "nonvoluntary_ctxt_switches:". From
      // "voluntary_ctxt_switches: 42" the part after the colon is converted, and stol skips the
      // leading space.
      if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(line.find(':') + 1));
    }
    return 0L;
  });
}

TimedClick ProgramSession::ClickTimed(int x, int y, std::chrono::milliseconds hold, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  client_->MovePointer(x, y);
  // Taken after the pointer has moved and before the press, this is the picture that later
  // readings are held against.
  const std::vector<unsigned long> before = ClickArea(*client_);
  const double waitedBefore = RunQueueWaitMs(process_->Pid()) + RunQueueWaitMs(server_->Pid());
  client_->PressButton(1, true);
  if (hold.count() > 0) std::this_thread::sleep_for(hold);
  client_->PressButton(1, false);
  const auto released = Clock::now();
  TimedClick timed;
  while (Clock::now() - released < limit) {
    // A change that came while the button was still held is found by the first reading, so its
    // time is counted from the release and is close to zero. If nothing changes before the limit,
    // `shownMs` stays empty.
    if (ClickArea(*client_) != before) {
      timed.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // The difference covers the hold as well as the watching, since the first sum was taken before
  // the press.
  timed.keptWaitingMs = RunQueueWaitMs(process_->Pid()) + RunQueueWaitMs(server_->Pid()) - waitedBefore;
  return timed;
}

AssertionResult ProgramSession::Await(const std::function<bool(const Screenshot&, std::string& why)>& shows,
                                      const std::function<void()>& meanwhile) {
  std::string why = "no screenshot could be taken";
  bool ended = false;
  const bool shown = PollUntil(
      [&] {
        ended = !process_->Running();
        // Returning true stops the polling at once when the program has ended; `ended` then tells
        // this case from a real match.
        if (ended) return true;
        meanwhile();
        const auto shot = TakeScreenshot(shotName_);
        return shot && shows(*shot, why);
      },
      timing_.patience);
  // Running has already stored the ending, so a wait with no time limit left returns it at once
  // and is never empty here.
  if (ended) why = "the program ended early: " + process_->WaitForEnd({})->Describe() + ", stderr: " + process_->Err();
  if (shown && !ended) return AssertionSuccess();
  return AssertionFailure() << why << " (screenshot " << shotName_ << ")";
}

AssertionResult ProgramSession::Shows(const Canvas& frame) {
  return Await([&](const Screenshot& shot, std::string& why) {
    const ScreenDifference difference = Compare(shot, frame);
    why = std::to_string(difference.count) + " pixels differ, first " + difference.first;
    return difference.count == 0;
  });
}

bool ProgramSession::ReadsAs(const Screenshot& shot, BoardState& seen,
                             const std::function<bool(const BoardState&)>& wanted, std::string& why) const {
  const auto state = expected_.Read(shot, why);
  if (!state) return false;
  // The reason is set before the checks, so a timeout reports the last board that could be read,
  // even if it was not the wanted one.
  why = "the board shows " + Describe(*state);
  if (!wanted(*state)) return false;
  // Right values are not enough: the board is drawn again from them, and a single differing pixel
  // rejects the screenshot.
  const ScreenDifference difference = Compare(shot, expected_.Board(*state));
  if (difference.count != 0) {
    why += ", but " + std::to_string(difference.count) + " pixels differ from its drawing, first " + difference.first;
    return false;
  }
  // Written only on a full match, so after a failure the caller's board is as it was.
  seen = *state;
  return true;
}

AssertionResult ProgramSession::ShowsBoard(BoardState& seen, const std::function<bool(const BoardState&)>& wanted) {
  return Await([&](const Screenshot& shot, std::string& why) { return ReadsAs(shot, seen, wanted, why); });
}

void ProgramSession::EndServer() {
  // From here on Client() and ClickTimed have no connection to use, while the process can still be
  // waited for.
  client_.reset();
  server_.reset();
}

AssertionResult ProgramSession::EndsWithin(std::chrono::milliseconds limit, int status) {
  const auto ending = process_->WaitForEnd(limit);
  if (!ending) return AssertionFailure() << "still running after " << limit.count() << " ms";
  // A program killed by a signal fails here whatever status was asked for.
  if (!ending->exited || ending->status != status) {
    return AssertionFailure() << "ended with " << ending->Describe() << ", stderr: " << process_->Err();
  }
  return AssertionSuccess();
}

void TitleBoardEscape(const Launch& launch, const std::filesystem::path& artFolderOwner,
                      std::chrono::milliseconds limit) {
  ProgramSession session(launch, artFolderOwner);
  // A failure returns from this function only, and the session's destructor then ends whatever was
  // started. The later checks use EXPECT, so Escape is sent even if the board never showed.
  ASSERT_TRUE(session.StartAtTitle());
  BoardState board;
  EXPECT_TRUE(session.LeaveTitle(board));
  session.Key("Escape");
  EXPECT_TRUE(session.EndsWithin(limit, 0));
}

void ExpectSameArt(const std::filesystem::path& art, const std::filesystem::path& expected) {
  for (const char* file : kArtFiles) EXPECT_EQ(ReadWholeFile(art / file), ReadWholeFile(expected / file)) << file;
}

}  // namespace tug::testing
