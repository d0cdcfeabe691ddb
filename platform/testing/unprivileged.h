// Test support: runs a check as an unprivileged user, for tests of entries
// that root could read anyway (a directory without read permission).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace zk::platform::testing {

// Runs `check` (empty string: passed; else the reason) as the current user,
// or, under root, in a child process that has dropped to uid/gid 65534.
inline void expect_passes_unprivileged(const std::function<std::string()>& check) {
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), "");
    return;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
    const std::string problem = check();
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    std::_Exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not drop to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged check failed (its reason is on standard error)";
}

}  // namespace zk::platform::testing
