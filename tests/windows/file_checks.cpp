// windows-file-checks: how program paths open on Windows, checked on the
// system itself (the Wine tests run it). Only files on a disk open: device
// names, folders and pipes count as missing. What opens is read as raw bytes,
// with no line-end translation and no stop at byte 26.
//
// Works in a fresh folder under the temporary folder; prints each failed
// check and exits 1 if any failed.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "regular_file.hpp"
#include "text_file.hpp"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("failed: %s\n", what.c_str());
}

// The first lines of a file, at most ten: a read that fails before the end
// leaves the file short of its end for good.
std::vector<std::string> Lines(std::string_view path) {
  std::vector<std::string> lines;
  const auto file = tug::TextFile::Open(path);
  while (file && !file->Eof() && lines.size() < 10) lines.push_back(file->ReadLine());
  return lines;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("tugdice-file-checks-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder / "art");
  fs::current_path(folder);
  const std::string bytes("one\r\ntwo\x1a three\0four", 20);
  std::ofstream("art/list.txt", std::ios::binary) << bytes;

  // A pipe with a server waiting, so that opening it by name succeeds.
  const wchar_t* pipeName = L"\\\\.\\pipe\\tugdice-file-checks";
  const HANDLE pipe = CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
  Check(pipe != INVALID_HANDLE_VALUE, "a pipe could be made to try");

  const std::string missing[] = {"CON",        "NUL",       "COM1",      "art\\NUL.txt", "art\\con",
                                 "art",        "art\\",     ".",         "missing.txt",  "",
                                 "\\\\.\\pipe\\tugdice-file-checks", std::string("art\\list.txt\0x", 14),
                                 "art\\list.txt\xff"};
  for (const std::string& path : missing) {
    const auto file = tug::OpenRegularFile(path);
    Check(!file, "'" + path + "' counts as missing");
    if (file) tug::CloseFile(file->fd);
  }

  for (const char* path : {"art\\list.txt", "art/list.txt", ".\\art\\list.txt"}) {
    const auto whole = tug::ReadRegularFile(path, 1024);
    Check(whole && std::string(whole->begin(), whole->end()) == bytes, std::string("'") + path + "' reads whole");
    Check(Lines(path) == std::vector<std::string>{"one", "two\x1a three", "four"},
          std::string("'") + path + "' reads as three lines");
  }

  if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
  fs::current_path(fs::temp_directory_path());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::printf("windows-file-checks: %d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
