#pragma once
// Reading a desktop entry as a launcher does.
#include <map>
#include <string>
#include <vector>

namespace tug::testing {

// The keys of one group, [Desktop Entry] unless named, as written.
std::map<std::string, std::string> DesktopEntryKeys(const std::string& text,
                                                    const std::string& group = "Desktop Entry");

// Undoes the escapes of a string value: \s \n \t \r and \\.
std::string Unescaped(const std::string& value);

// The arguments of an Exec value, as a launcher splits them: unescaped as a
// string, split at spaces outside double quotes, with \ escaping the next
// character inside quotes, and %% standing for %.
std::vector<std::string> ExecArguments(const std::string& exec);

}  // namespace tug::testing
