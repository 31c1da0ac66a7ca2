#pragma once
// Runs tugdice-replay as a child process in a folder of its own, as the
// program would run: a time limit kills a child that hangs, so a hang fails
// the test instead of blocking it, and the child's peak memory is measured.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "file_bytes.hpp"

namespace tug::hostile {

struct ChildRun {
  bool exited = false;  // ended by itself with an exit status
  int status = -1;
  bool killedForTime = false;
  long peakRssKb = 0;
  std::string out;  // what it wrote on standard output
  std::string err;
};

// The user "nobody", when this process may become it; nothing otherwise.
struct Account {
  uid_t user;
  gid_t group;
};
std::optional<Account> UnprivilegedAccount();

struct ReplayRequest {
  // The replay tool to run; empty for the one of this build.
  std::filesystem::path replay;
  std::filesystem::path workDir;   // the child's working folder, holding art/
  std::filesystem::path outDir;    // script, output and frame live here, outside workDir
  std::string script;
  bool writeFrame = false;         // --png outDir/frame.png
  std::chrono::seconds timeLimit{120};
  // Runs the child as this user (only possible as root).
  std::optional<Account> as;
};

// A request for a run of `script` in workDir, output in outDir.
ReplayRequest Request(const std::filesystem::path& workDir, const std::filesystem::path& outDir,
                      std::string script);

ChildRun RunReplayChild(const ReplayRequest& request);

}  // namespace tug::hostile
