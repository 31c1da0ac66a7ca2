/*
 * Runs a command as a child process and reports how it ended and what it printed. The environment,
 * argument pointers and program path are prepared before the fork, and the child then redirects
 * its output into a temporary folder, changes folder and executes the program. The handle polls
 * for the end and stores it once, since a child can be reaped only once. RunToEnd ties these steps
 * together, and destroying the handle kills a child that is still running before its output folder
 * goes.
 */
#include "program_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tug::testing {
namespace {

// This process's environment with the launch's changes, as "NAME=value".
std::vector<std::string> ChildEnvironment(const Launch& launch) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    const bool unset = std::find(launch.unsetEnv.begin(), launch.unsetEnv.end(), name) != launch.unsetEnv.end();
    // Inherited variables that the launch sets are left out here and added below, so each of them
    // appears once. A name that is both set and unset ends up set.
    if (!unset && launch.setEnv.count(name) == 0) env.push_back(variable);
  }
  for (const auto& [name, value] : launch.setEnv) env.push_back(name + "=" + value);
  return env;
}

// A program named without a folder is looked up on PATH, as a shell would;
// done before fork because the search allocates.
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    // With PATH "/a:/b" the pieces are 0 to 2 and 3 to 5; the next start, 6, is past the size 5
    // and ends the loop.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// The array ends with a null pointer, as execve requires. The pointers lead into `strings`, which
// must stay alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// ResolveProgram hands back the bare name when the search fails, so a slash in the result means
// found. A name given with a slash counts as found without a check.
bool OnPath(const std::string& name) { return ResolveProgram(name).find('/') != std::string::npos; }

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tugdice-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in `pattern` itself, so the string holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void CopyArt(const std::filesystem::path& art, const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder / "art");
  for (const auto& entry : std::filesystem::directory_iterator(art)) {
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder / "art" / entry.path().filename());
  }
}

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::string Ending::Describe() const {
  if (exited) return "exit status " + std::to_string(status);
  return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::unique_ptr<ProgramProcess> ProgramProcess::Start(const Launch& launch, std::string& why) {
  auto files = std::make_unique<TempFolder>();
  const std::string out = (files->Path() / "stdout").string();
  const std::string err = (files->Path() / "stderr").string();
  const std::string workDir = launch.workDir.string();
  // These copies own the text that the pointer arrays below refer to, so they have to live until
  // execve.
  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> env = ChildEnvironment(launch);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  const std::string program = ResolveProgram(argv.front());

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("fork failed: ") + std::strerror(errno);
    return nullptr;
  }
  if (pid == 0) {
    // Only calls that are safe after fork, up to exec.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || dup2(outFd, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0) _exit(127);
    // This comes before execve, so a relative program path containing a slash is resolved from the
    // working folder.
    if (chdir(workDir.c_str()) != 0) _exit(127);
    execve(program.c_str(), argvPointers.data(), envPointers.data());
    // Reached only when execve fails. The parent sees no start error then, just a child that
    // exited with status 127.
    _exit(127);
  }
  return std::unique_ptr<ProgramProcess>(new ProgramProcess(pid, std::move(files)));
}

// `files_` is declared before the two paths and so is initialized first; they read it after the
// parameter has been moved from.
ProgramProcess::ProgramProcess(pid_t pid, std::unique_ptr<TempFolder> files)
    : pid_(pid), files_(std::move(files)), outPath_(files_->Path() / "stdout"), errPath_(files_->Path() / "stderr") {}

ProgramProcess::~ProgramProcess() {
  if (!Running()) return;
  // The child has not been reaped, so its pid cannot have passed to another process. Waiting after
  // the kill leaves no zombie.
  kill(pid_, SIGKILL);
  int waitStatus = 0;
  waitpid(pid_, &waitStatus, 0);
}

void ProgramProcess::Reap(int waitStatus) {
  Ending ending;
  ending.exited = WIFEXITED(waitStatus);
  ending.status = ending.exited ? WEXITSTATUS(waitStatus) : -1;
  ending.signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
  ending_ = ending;
}

bool ProgramProcess::Running() {
  // Once reaped, the pid may belong to another process, so it is not waited for again.
  if (ending_) return false;
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, WNOHANG) != pid_) return true;
  Reap(waitStatus);
  return false;
}

std::optional<Ending> ProgramProcess::WaitForEnd(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The child is checked before the clock, so one that has already ended gives its ending even
  // with a limit of zero.
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ending_;
}

std::optional<Finished> RunToEnd(const Launch& launch, std::chrono::milliseconds limit) {
  std::string why;
  auto process = ProgramProcess::Start(launch, why);
  // The default ending has `exited` false, so Succeeded is false for a command that could not be
  // started.
  if (process == nullptr) return Finished{{}, why};
  const auto ending = process->WaitForEnd(limit);
  if (!ending) return std::nullopt;
  return Finished{*ending, process->Out() + process->Err()};
}

bool Succeeded(const std::optional<Finished>& run) { return run && run->ending.exited && run->ending.status == 0; }

std::string Output(const std::optional<Finished>& run) {
  return run ? run->ending.Describe() + "\n" + run->output : "still running";
}

}  // namespace tug::testing
