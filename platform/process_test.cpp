// The process services: the recorded argument list, environment lookups of
// set, empty and unset variables, and a host name that agrees with uname;
// and the tests' scoped environment, which puts back what it changed.
#include "platform/process.h"

#include <sys/utsname.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/testing/environment.h"

namespace zk::platform {
namespace {

TEST(Process, ArgumentsAreRecordedAsBytes) {
  const char* argv[] = {"zk", "-e", "\xFF\x01", "", nullptr};
  record_program_arguments(4, argv);
  const std::vector<std::string> expected = {"zk", "-e", "\xFF\x01", ""};
  EXPECT_EQ(program_arguments(), expected);
  record_program_arguments(0, argv);
  EXPECT_TRUE(program_arguments().empty());
}

TEST(Process, EnvironmentVariables) {
  ASSERT_EQ(::setenv("ZK_PROCESS_TEST_SET", "a b\xFF", 1), 0);
  ASSERT_EQ(::setenv("ZK_PROCESS_TEST_EMPTY", "", 1), 0);
  ::unsetenv("ZK_PROCESS_TEST_UNSET");
  EXPECT_EQ(environment_variable("ZK_PROCESS_TEST_SET"), std::optional<std::string>("a b\xFF"));
  EXPECT_EQ(environment_variable("ZK_PROCESS_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(environment_variable("ZK_PROCESS_TEST_UNSET"), std::nullopt);
}

// A scoped environment leaves each variable it touched as it found it: a
// set one with its old value, an unset one unset, whatever was set between.
TEST(ScopedEnvironment, RestoresEveryVariableItChanged) {
  ASSERT_EQ(::setenv("ZK_SCOPED_TEST_SET", "old", 1), 0);
  ASSERT_EQ(::setenv("ZK_SCOPED_TEST_EMPTY", "", 1), 0);
  ::unsetenv("ZK_SCOPED_TEST_UNSET");
  {
    testing::ScopedEnvironment environment;
    environment.set("ZK_SCOPED_TEST_SET", "new");
    environment.set("ZK_SCOPED_TEST_SET", std::nullopt);
    environment.set("ZK_SCOPED_TEST_SET", "newer");
    environment.set("ZK_SCOPED_TEST_EMPTY", std::nullopt);
    environment.set("ZK_SCOPED_TEST_UNSET", "now set");
    EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_SET"), std::optional<std::string>("newer"));
    EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_EMPTY"), std::nullopt);
    EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_UNSET"), std::optional<std::string>("now set"));
    {
      testing::ScopedEnvironment inner;
      inner.set("ZK_SCOPED_TEST_UNSET", "inner");
    }
    EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_UNSET"), std::optional<std::string>("now set"));
  }
  EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_SET"), std::optional<std::string>("old"));
  EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(environment_variable("ZK_SCOPED_TEST_UNSET"), std::nullopt);
  ::unsetenv("ZK_SCOPED_TEST_SET");
  ::unsetenv("ZK_SCOPED_TEST_EMPTY");
}

TEST(Process, HostNameIsTheNodeName) {
  struct utsname names;
  ASSERT_EQ(::uname(&names), 0);
  auto name = host_name();
  ASSERT_TRUE(name.ok()) << name.error().display();
  EXPECT_EQ(name.value(), names.nodename);
}

}  // namespace
}  // namespace zk::platform
