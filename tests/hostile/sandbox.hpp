#pragma once
// A scratch folder for runs of the whole program as a child process.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_run.hpp"

namespace tug::hostile {

// A scratch folder holding the child's working folder (with a copy of the
// default art) and, beside it, the folder for its script and output.
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tug-hostile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Out());
    std::filesystem::copy(TUGDICE_ART_DIR, Art(), std::filesystem::copy_options::recursive);
  }
  ~Sandbox() {
    std::error_code ignored;
    // Unreadable and read-only entries must not stop the clean-up.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::filesystem::path Work() const { return root_ / "work"; }
  std::filesystem::path Art() const { return Work() / "art"; }
  std::filesystem::path Out() const { return root_ / "out"; }

  // Lets another user into the folders and write its output.
  void OpenTo(const Account& account) const {
    std::filesystem::permissions(root_, std::filesystem::perms::all, std::filesystem::perm_options::add);
    ::chown(Out().c_str(), account.user, account.group);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tug::hostile
