/*
 * Takes a desktop entry apart in stages: the keys of one group, then the escapes of a value, then
 * the arguments of a command. ExecArguments undoes the string escapes itself, so it needs the
 * value as DesktopEntryKeys returns it.
 */
#include "desktop_entry.hpp"

#include <sstream>

namespace tug::testing {

std::map<std::string, std::string> DesktopEntryKeys(const std::string& text, const std::string& group) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(lines, line)) {
    if (line.starts_with('[')) inEntry = line == "[" + group + "]";
    const std::size_t equals = line.find('=');
    // Splits at the first '=', so a value may contain more of them; a repeated key keeps its last
    // value.
    if (inEntry && equals != std::string::npos && !line.starts_with('#')) {
      keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

std::string Unescaped(const std::string& value) {
  const std::map<char, char> escapes{{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // An unknown escape or a backslash at the very end stays as written.
    const auto escape = i + 1 < value.size() && value[i] == '\\' ? escapes.find(value[i + 1]) : escapes.end();
    if (escape == escapes.end()) {
      out += value[i];
    } else {
      out += escape->second;
      ++i;
    }
  }
  return out;
}

std::vector<std::string> ExecArguments(const std::string& exec) {
  const std::string line = Unescaped(exec);
  std::vector<std::string> arguments;
  std::string current;
  // `started` lets "" count as an empty argument, while a run of spaces adds none.
  bool quoted = false, started = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\' && i + 1 < line.size()) {
      current += line[++i];
    } else if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      current += line[++i];
      started = true;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

}  // namespace tug::testing
