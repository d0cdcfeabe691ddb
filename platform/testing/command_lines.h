// Test support: the lines a shell command writes to standard output, for
// comparing our results with a system tool's (`find`, `sort`).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zk::platform::testing {

// Each line of the command's output without its newline; a last line
// without one is dropped. Empty when the command cannot be started.
inline std::vector<std::string> lines_of_command(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  ::pclose(pipe);
  return lines;
}

}  // namespace zk::platform::testing
