#pragma once
// The private folder in which a fuzz target runs the program's file reading:
// a fresh art/ under the system's temporary folder, removed when the fuzzer
// ends. The fuzzer keeps its own working folder (crash files land there); the
// code under test is run inside this one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include "command_list_checks.hpp"

namespace tug::fuzzing {

class PrivateFolder {
 public:
  // Makes <temp>/<prefix>-XXXXXX/art holding copies of `pictures` from
  // `artDir`; the whole folder goes when the process exits.
  void Make(std::string_view prefix, const char* artDir = nullptr,
            std::initializer_list<const char*> pictures = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    Require(::mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
    std::filesystem::create_directory(path_ / "art");
    for (const char* name : pictures) std::filesystem::copy_file(std::filesystem::path(artDir) / name, path_ / "art" / name);
    fd_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(fd_ >= 0 && home_ >= 0);
    static PrivateFolder* made = nullptr;
    made = this;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made->path_, ignored);
    });
  }

  // Writes `bytes` as art/list.txt.
  void WriteList(std::string_view bytes) const {
    const int fd = ::openat(fd_, "art/list.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      Require(n > 0);
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  void RemoveList() const { ::unlinkat(fd_, "art/list.txt", 0); }

  // Runs `work` with this folder as the working folder, then goes back.
  template <typename Work>
  void RunInside(Work&& work) const {
    Require(::fchdir(fd_) == 0);
    work();
    Require(::fchdir(home_) == 0);
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int home_ = -1;
};

}  // namespace tug::fuzzing
