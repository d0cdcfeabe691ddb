// The process services: the recorded argument list, environment lookups of
// set, empty and unset variables, and a host name that agrees with uname.
#include "platform/process.h"

#include <sys/utsname.h>

#include <cstdlib>

#include <gtest/gtest.h>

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

TEST(Process, HostNameIsTheNodeName) {
  struct utsname names;
  ASSERT_EQ(::uname(&names), 0);
  auto name = host_name();
  ASSERT_TRUE(name.ok()) << name.error().display();
  EXPECT_EQ(name.value(), names.nodename);
}

}  // namespace
}  // namespace zk::platform
