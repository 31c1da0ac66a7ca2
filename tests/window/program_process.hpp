#pragma once
// The real program as a child process: started in a working folder of its
// own with a chosen environment, its output kept in files, its end awaited
// with a time limit. A program still running when its handle goes is killed,
// and so is one whose test process dies.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tug::testing {

// A new empty folder under the system's temporary folder, removed with all it
// holds when destroyed.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The files of the art folder that the program reads.
inline constexpr std::array<const char*, 4> kArtFiles{"blank.PNG", "draw.PNG", "arrow.PNG", "list.txt"};

// Copies every file of the folder `art` into `folder`/art.
void CopyArt(const std::filesystem::path& art, const std::filesystem::path& folder);

std::string ReadWholeFile(const std::filesystem::path& path);

// How a child ended.
struct Ending {
  bool exited = false;  // by itself, with `status`
  int status = -1;
  int signal = 0;       // the signal that killed it, when it did not exit
  std::string Describe() const;
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is a path or a name on PATH
  std::filesystem::path workDir;
  // Variables set (or replaced) and removed on top of this process's own.
  std::map<std::string, std::string> setEnv;
  std::vector<std::string> unsetEnv;
};

class ProgramProcess {
 public:
  // Nothing if the process could not be made; `why` then says why.
  static std::unique_ptr<ProgramProcess> Start(const Launch& launch, std::string& why);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // False once it has ended (its ending is then kept).
  bool Running();
  // Waits up to `limit` for it to end; nothing if it is still running then.
  std::optional<Ending> WaitForEnd(std::chrono::milliseconds limit);
  // What it has written so far.
  std::string Out() const { return ReadWholeFile(outPath_); }
  std::string Err() const { return ReadWholeFile(errPath_); }

 private:
  ProgramProcess(pid_t pid, std::unique_ptr<TempFolder> files);
  void Reap(int waitStatus);

  pid_t pid_;
  std::unique_ptr<TempFolder> files_;  // the child's stdout and stderr
  std::filesystem::path outPath_, errPath_;
  std::optional<Ending> ending_;
};

// Whether a program of that name is found on PATH.
bool OnPath(const std::string& name);

// A command run to its end.
struct Finished {
  Ending ending;
  std::string output;  // standard output, then standard error
};
// Runs a command to its end within `limit`; nothing if it is still running
// then (it is killed). A command that cannot be started has finished with
// the reason as its output.
std::optional<Finished> RunToEnd(const Launch& launch,
                                 std::chrono::milliseconds limit = std::chrono::minutes(2));
bool Succeeded(const std::optional<Finished>& run);
// How it ended and what it printed, for a failure message.
std::string Output(const std::optional<Finished>& run);

}  // namespace tug::testing
