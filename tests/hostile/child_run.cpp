/*
 * Runs the replay tool once and collects how it ended, its peak memory and its output.
 * RunReplayChild writes the script, opens the output files and forks; the child becomes the tool
 * in BecomeReplay while the parent polls in Reap. A default ChildRun, with status -1, stands for a
 * run that could not be started.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace tug::hostile {
namespace {

namespace fs = std::filesystem;

constexpr auto kPollInterval = std::chrono::milliseconds(5);

int OpenForChild(const fs::path& path) {
  // Close-on-exec drops these descriptors at exec; the dup2 copies on standard output and error
  // lack the flag and survive.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeReplay(const ReplayRequest& request, int out, int err, const std::vector<char*>& argv) {
  if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
  if (::chdir(request.workDir.c_str()) != 0) ::_exit(126);
  // Groups go first and the user last: once setuid has given up root, the other two calls would be
  // refused.
  if (request.as && (::setgroups(0, nullptr) != 0 || ::setgid(request.as->group) != 0 ||
                     ::setuid(request.as->user) != 0)) {
    ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits for the child, killing it once the time limit has passed.
ChildRun Reap(pid_t pid, std::chrono::seconds timeLimit) {
  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return run;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      // Set even if the child ended between the last poll and the kill; the blocking wait reaps it
      // either way.
      run.killedForTime = true;
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // A child ended by a signal gets status -1, so a crash can't pass for an exit status.
  run.exited = !run.killedForTime && WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  run.peakRssKb = usage.ru_maxrss;
  return run;
}

}  // namespace

ReplayRequest Request(const fs::path& workDir, const fs::path& outDir, std::string script) {
  ReplayRequest request;
  request.workDir = workDir;
  request.outDir = outDir;
  request.script = std::move(script);
  return request;
}

ChildRun RunReplayChild(const ReplayRequest& request) {
  const fs::path scriptPath = request.outDir / "script.txt";
  std::ofstream(scriptPath, std::ios::binary) << request.script;
  // These strings own the bytes argv points to, so they must outlive the exec; building them
  // before fork spares the child any allocation.
  std::string replay = request.replay.empty() ? std::string(TUGDICE_REPLAY_PATH) : request.replay.string();
  std::string script = scriptPath.string();
  std::string pngFlag = "--png";
  std::string frame = (request.outDir / "frame.png").string();
  std::vector<char*> argv = {replay.data(), script.data()};
  if (request.writeFrame) {
    argv.push_back(pngFlag.data());
    argv.push_back(frame.data());
  }
  argv.push_back(nullptr);

  const fs::path outPath = request.outDir / "report.txt";
  const fs::path errPath = request.outDir / "stderr.txt";
  const int out = OpenForChild(outPath);
  const int err = OpenForChild(errPath);
  if (out < 0 || err < 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) BecomeReplay(request, out, err, argv);
  ::close(out);
  ::close(err);
  if (pid < 0) return {};
  ChildRun run = Reap(pid, request.timeLimit);
  // Read after Reap, so the child has finished writing; what a killed child wrote is kept too.
  run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

std::optional<Account> UnprivilegedAccount() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  // The passwd entry lies in static storage that later lookups may overwrite, so the ids are
  // copied out.
  return Account{nobody->pw_uid, nobody->pw_gid};
}

}  // namespace tug::hostile
