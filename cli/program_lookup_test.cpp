// The program lookup against a scratch PATH: executable files win,
// non-executable files and directories are passed over, links are followed,
// empty entries are skipped, only absolute names are used as given, and the two
// failure texts; and paths made safe as program arguments.
#include "cli/program_lookup.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/testing/child_tests.h"
#include "platform/testing/scratch_directory.h"

namespace zk::cli {
namespace {

using testing::PathVariable;

std::string lookup(std::string_view program) {
  auto found = find_program_on_path(program);
  return found.ok() ? found.value() : "error: " + found.error().display();
}

TEST(ProgramLookup, Table) {
  platform::testing::ScratchDirectory scratch("program_lookup");
  for (const char* dir : {"a", "b", "c"}) ASSERT_TRUE(scratch.make_directory(dir));
  const auto executable = [&](const std::string& relative) {
    ASSERT_TRUE(scratch.write_file(relative, "#!/bin/sh\n"));
    ASSERT_EQ(::chmod((scratch / relative).c_str(), 0755), 0);
  };
  // "tool" is a plain file in a, executable in b and c.
  ASSERT_TRUE(scratch.write_file("a/tool", "x"));
  executable("b/tool");
  executable("c/tool");
  // "dir" is a directory in a (also through a link in b), executable in c.
  ASSERT_TRUE(scratch.make_directory("a/dir"));
  ASSERT_TRUE(scratch.make_symlink(scratch / "a/dir", "b/dir"));
  executable("c/dir");
  // "linked" is a link in a to b's executable "tool".
  ASSERT_TRUE(scratch.make_symlink(scratch / "b/tool", "a/linked"));
  // "broken" is a dangling link in a, executable in c.
  ASSERT_TRUE(scratch.make_symlink(scratch / "nowhere", "a/broken"));
  executable("c/broken");
  // "tool.exe" only, for a name without an extension: no ".exe" attempt.
  executable("a/only.exe");
  // "sub/tool" is only under c.
  ASSERT_TRUE(scratch.make_directory("c/sub"));
  executable("c/sub/tool");

  const std::string a = scratch / "a";
  const std::string b = scratch / "b";
  const std::string c = scratch / "c";
  struct Row {
    std::optional<std::string> path;
    const char* program;
    std::string expected;
  } rows[] = {
      {a + ":" + b + ":" + c, "tool", b + "/tool"},
      {a + ":" + b + ":" + c, "dir", c + "/dir"},
      {a + ":" + b + ":" + c, "linked", a + "/linked"},
      {a + ":" + b + ":" + c, "broken", c + "/broken"},
      {a + "/:" + c, "tool", c + "/tool"},
      {"::" + c + "::", "tool", c + "/tool"},
      {a, "only", "error: only: could not find executable in PATH"},
      {"", "tool", "error: tool: could not find executable in PATH"},
      {":::", "sh", "error: sh: could not find executable in PATH"},
      {std::nullopt, "tool", "error: system PATH environment variable not found"},
      // Only an absolute name is used as given, whatever PATH says; a
      // relative one with "/" is joined to each PATH directory like a name.
      {std::nullopt, "/abs/missing", "/abs/missing"},
      {c, "/abs/missing", "/abs/missing"},
      {std::nullopt, "./script", "error: system PATH environment variable not found"},
      {a, "./script", "error: ./script: could not find executable in PATH"},
      {a + ":" + c, "sub/tool", c + "/sub/tool"},
      {a + ":" + c, "./sub/tool", c + "/./sub/tool"},
      {a, "sub/tool", "error: sub/tool: could not find executable in PATH"},
  };
  for (const Row& row : rows) {
    PathVariable path(row.path);
    EXPECT_EQ(lookup(row.program), row.expected) << row.program << " with PATH " << row.path.value_or("(unset)");
  }
}

TEST(ProgramLookup, Runnable) {
  platform::testing::ScratchDirectory scratch("program_runnable");
  ASSERT_TRUE(scratch.write_file("plain", "x"));
  ASSERT_TRUE(scratch.write_file("run", "x"));
  ASSERT_EQ(::chmod((scratch / "run").c_str(), 0700), 0);
  ASSERT_TRUE(scratch.make_directory("dir"));
  ASSERT_TRUE(scratch.make_symlink(scratch / "dir", "dirlink"));
  EXPECT_TRUE(path_is_runnable(scratch / "run"));
  EXPECT_FALSE(path_is_runnable(scratch / "plain"));
  EXPECT_FALSE(path_is_runnable(scratch / "dir"));
  EXPECT_FALSE(path_is_runnable(scratch / "dirlink"));
  EXPECT_FALSE(path_is_runnable(scratch / "missing"));
}

TEST(ProgramLookup, PathsAsArguments) {
  const struct {
    const char* path;
    const char* argument;
  } rows[] = {
      {"-x.gz", "./-x.gz"}, {"--", "./--"},     {"-", "./-"},        {"a/-x", "a/-x"},
      {"./-x", "./-x"},     {"/-x", "/-x"},     {"plain.gz", "plain.gz"}, {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(path_as_argument(row.path), row.argument) << row.path;
}

}  // namespace
}  // namespace zk::cli
