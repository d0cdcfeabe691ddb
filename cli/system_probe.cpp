// Prints what the command line learns from the machine, for the test that
// runs it with standard input from a file, a pipe, /dev/null and a terminal:
// "readable" or "not readable", then the host name or "no host name".
#include <cstdio>

#include "cli/system.h"

int main() {
  std::printf("%s\n", zk::cli::stdin_is_readable() ? "readable" : "not readable");
  const auto name = zk::cli::system_hostname();
  std::printf("%s\n", name ? name->c_str() : "no host name");
  return 0;
}
