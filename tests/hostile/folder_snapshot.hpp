#pragma once
// Every entry below a folder, with its type, permissions and contents, so a
// run can be shown to have changed nothing; and a folder made read-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "file_bytes.hpp"

namespace tug::hostile {

struct FolderEntry {
  std::filesystem::file_type type;
  std::filesystem::perms perms;
  std::string bytes;  // a regular file's contents
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};
using FolderSnapshot = std::map<std::string, FolderEntry>;

inline FolderSnapshot TakeSnapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  FolderSnapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    snapshot[fs::relative(entry.path(), root).string()] = {
        status.type(), status.permissions(),
        status.type() == fs::file_type::regular ? ReadFileBytes(entry.path()) : std::string()};
  }
  return snapshot;
}

inline void ExpectSameFolder(const FolderSnapshot& before, const FolderSnapshot& after) {
  for (const auto& [name, entry] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " vanished";
    } else {
      EXPECT_TRUE(found->second == entry) << name << " changed";
    }
  }
  for (const auto& [name, entry] : after) EXPECT_EQ(before.count(name), 1u) << name << " appeared";
}

// Read-only for everyone: the folder itself and every file in it.
inline void MakeReadOnly(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::perms read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms enter = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  for (const auto& entry : fs::directory_iterator(folder)) fs::permissions(entry.path(), read);
  fs::permissions(folder, read | enter);
}

// Gives the owner back the right to change the folder, so it can be removed.
inline void MakeWritableAgain(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
}

}  // namespace tug::hostile
