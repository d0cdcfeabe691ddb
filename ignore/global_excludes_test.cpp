// The global excludes lookup: tables of git configuration texts and
// home-expansion rows, the environment rules, and generated configuration
// files and environments held against `git config --path --get
// core.excludesFile`. Left out of the comparison, where this lookup and git
// knowingly differ: an empty GIT_CONFIG_GLOBAL, relative values (git takes
// them from the repository's top), files git refuses as a whole, and keys
// without "=".
#include "ignore/global_excludes.h"

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/rule_set.h"
#include "platform/testing/environment.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

// Fixed tables pin down the parser and the home expansion, and environment tests cover where the
// directories come from. A randomized test then writes generated configuration files, asks both
// git and global_excludes_path for the answer under the same environment, and compares the two.
// The last test goes through build_global to check which files are read and which rules survive.
// The tests change process-wide environment variables through ScopedEnvironment and keep their
// files in scratch directories.
struct ParseRow {
  const char* name;
  std::string text;
  std::optional<std::string> value;
};

TEST(ParseExcludesFile, Table) {
  // An empty text and nullopt are different results here: the first means the key was set to
  // nothing, the second that no key gave a value. Rows that stop reading early place a further
  // "/c" line after the bad one, which would show up as the result if parsing went on.
  const std::vector<ParseRow> rows = {
      {"plain", "[core]\n\texcludesfile = /a/b\n", "/a/b"},
      {"section and key in any case", "[CoRe]\nExcludesFile=/a\n", "/a"},
      {"other section", "[user]\nexcludesfile = /a\n", std::nullopt},
      {"subsection does not count", "[core \"x\"]\nexcludesfile = /a\n", std::nullopt},
      {"dotted subsection does not count", "[core.x]\nexcludesfile = /a\n", std::nullopt},
      {"key on the header line", "[core] excludesfile = /a\n", "/a"},
      {"last value wins", "[core]\nexcludesfile = /a\n[core]\nexcludesfile = /b\n", "/b"},
      {"quoted with inner space", "[core]\nexcludesfile = \"/a b\"\n", "/a b"},
      {"each inner blank a space", "[core]\nexcludesfile = /a \t b  \n", "/a   b"},
      {"comment after value", "[core]\nexcludesfile = /a # note\n", "/a"},
      {"semicolon comment", "[core]\nexcludesfile = /a;note\n", "/a"},
      {"hash inside quotes", "[core]\nexcludesfile = \"/a#b\"\n", "/a#b"},
      {"escapes", "[core]\nexcludesfile = /a\\\\b\\\"c\\td\n", "/a\\b\"c\td"},
      {"continued line", "[core]\nexcludesfile = /a\\\nb\n", "/ab"},
      {"empty value", "[core]\nexcludesfile = /a\nexcludesfile =\nname = x\n", ""},
      {"empty value does not take the next line", "[core]\nexcludesfile =\n/x\n", ""},
      {"key without = gives nothing", "[core]\nexcludesfile = /a\nexcludesfile\n", "/a"},
      {"crlf line ends", "[core]\r\nexcludesfile = /a\r\n", "/a"},
      {"no final line end", "[core]\nexcludesfile=/a", "/a"},
      {"byte-order mark", "\xEF\xBB\xBF[core]\nexcludesfile=/a\n", "/a"},
      {"comment lines", "# [core]\n; excludesfile = /x\n[core]\n  # excludesfile = /y\n", std::nullopt},
      {"bad escape stops reading", "[core]\nexcludesfile = /a\nexcludesfile = /b\\q\nexcludesfile = /c\n", "/a"},
      {"open quote stops reading", "[core]\nexcludesfile = \"/b\nexcludesfile = /c\n", std::nullopt},
      {"bad line stops reading", "[core]\nexcludesfile = /a\n=x\nexcludesfile = /c\n", "/a"},
      {"other key with similar name", "[core]\nexcludesfiles = /a\n", std::nullopt},
      {"non-UTF-8 value kept as bytes", "[core]\nexcludesfile = /caf\xE9\n", "/caf\xE9"},
  };
  for (const ParseRow& row : rows) {
    EXPECT_EQ(parse_excludes_file(row.text), row.value) << row.name << ": text \"" << row.text << "\"";
  }
}

TEST(ExpandHome, Table) {
  const std::optional<std::string> home = "/h";
  struct Row {
    const char* text;
    const char* expanded;
  };
  // "~~" and "~user/x" stay because the second character is not a slash, and "a/~/b" because the
  // tilde is not first. "~/" keeps its slash and becomes "/h/".
  const Row rows[] = {{"~/x", "/h/x"}, {"~", "/h"},       {"/x/a~b", "/x/a~b"}, {"~user/x", "~user/x"},
                      {"a/~/b", "a/~/b"}, {"~~", "~~"}, {"", ""},             {"~/", "/h/"}};
  for (const Row& row : rows) EXPECT_EQ(expand_home(row.text, home), row.expanded) << "text " << row.text;
  EXPECT_EQ(expand_home("~/x", std::nullopt), "~/x");
}

using platform::testing::ScopedEnvironment;

TEST(HomeDirectory, HomeVariableThenUserDatabase) {
  ScopedEnvironment environment;
  environment.set("HOME", "/some/home");
  EXPECT_EQ(home_directory(), "/some/home");
  environment.set("HOME", "");
  // The account's directory depends on the machine, so no fixed path is expected. The result for
  // an empty HOME is kept and compared with the result for an unset one, which must fall back in
  // the same way.
  const std::optional<std::string> from_database = home_directory();
  environment.set("HOME", std::nullopt);
  EXPECT_EQ(home_directory(), from_database);
  // USERPROFILE is not read.
  environment.set("USERPROFILE", "/profile");
  EXPECT_EQ(home_directory(), from_database);
  environment.set("HOME", "/h");
  environment.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(configuration_directory(), "/h/.config");
  environment.set("XDG_CONFIG_HOME", "/x");
  EXPECT_EQ(configuration_directory(), "/x");
}

// A status of -1 stands for a command that could not be started or did not exit normally, which
// keeps it apart from git's own exit codes.
struct Outcome {
  int status = -1;
  std::string out;
};

// Output is drained before pclose waits, so a command that writes more than the pipe holds cannot
// block. The exit code is decoded rather than reduced to success or failure, because the caller
// must tell 0, 1 and other codes apart.
Outcome run(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The list must not be empty, since size() - 1 would wrap around to a huge upper bound.
std::string pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Builds zero to seven entries. Of ten equally likely kinds, two are a header alone, one is a
// comment, one is a header with a key on the same line, and six are a key with a value. Headers
// and keys include near misses such as `[core.x]` and "excludesfile2", so a text often has keys
// that must be ignored.
std::string generate_config(std::mt19937& rng) {
  static const std::vector<std::string> headers = {
      "[core]", "[Core]", "[CORE]", "[core \"x\"]", "[core.x]", "[user]", "  [core]  ", "[core] # c", "[alias]"};
  static const std::vector<std::string> keys = {"excludesfile", "excludesFile", "EXCLUDESFILE", "name",
                                                "excludesfile2"};
  static const std::vector<std::string> separators = {"=", " = ", "\t=\t", "= ", " ="};
  // These cover quoting, comments, escapes, a continued line, blanks at the edges, tildes and a
  // byte that is not UTF-8. A value such as "~" or "~/" also tests that both sides expand the home
  // directory alike.
  static const std::vector<std::string> values = {
      "/p/a", "/p/b", "~/g", "~", "~/", "\"/p/q c\"", "/p/x # c", "/p/y;c", "\"/p/h#r\"", "", "\"\"",
      "/p/a\\\\b", "\"/p/t\\tb\"", "/p/e\\\"q", "/p/c\\\n  d", " /p/s  ", "\"  /p/sp \"", "/p/a~b",
      "/p/u p", "/p/caf\xE9", "/p/n\\n"};
  std::string text;
  const int lines = std::uniform_int_distribution<int>(0, 7)(rng);
  for (int i = 0; i < lines; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind < 2) {
      text += pick(rng, headers);
    } else if (kind == 2) {
      text += "# excludesfile = /p/comment";
    } else if (kind == 3) {
      text += pick(rng, headers) + " " + pick(rng, keys) + pick(rng, separators) + pick(rng, values);
    } else {
      text += std::string(std::uniform_int_distribution<int>(0, 1)(rng) != 0 ? "\t" : "") + pick(rng, keys) +
              pick(rng, separators) + pick(rng, values);
    }
    // About one line in six ends in "\r\n", so both line ends mix within a single text.
    text += std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(GlobalExcludesPath, AgreesWithGitConfig) {
  if (run("git --version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "git is not installed";
  platform::testing::ScratchDirectory scratch("global_excludes");
  ASSERT_TRUE(scratch.make_directory("home"));
  ASSERT_TRUE(scratch.make_directory("home/.config"));
  ASSERT_TRUE(scratch.make_directory("home/.config/git"));
  ASSERT_TRUE(scratch.make_directory("xdg"));
  ASSERT_TRUE(scratch.make_directory("xdg/git"));
  ASSERT_TRUE(scratch.make_directory("cwd"));
  ScopedEnvironment environment;
  // These variables would make git skip the system file, take extra settings from the environment
  // or read a given repository's configuration. global_excludes_path looks at none of them, so
  // they are cleared.
  environment.set("GIT_CONFIG_NOSYSTEM", std::nullopt);
  environment.set("GIT_CONFIG_COUNT", std::nullopt);
  environment.set("GIT_DIR", std::nullopt);
  // Stops git's search for a repository from climbing out of the scratch directory. Without it, a
  // repository around the temporary directory could add its own configuration to git's answer.
  environment.set("GIT_CEILING_DIRECTORIES", scratch.path());
  // The seed is fixed, so a failing round comes up again when the same build is run again.
  std::mt19937 rng(36);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    // Each of the four files is missing or holds a generated text.
    const char* const files[] = {"system", "global", "home/.gitconfig", "home/.config/git/config"};
    std::string description;
    for (const char* file : files) {
      // Files from the previous round must go first, because a file skipped below has to be really
      // missing. The one under "xdg" is not in the list and is removed by name.
      std::remove((scratch / file).c_str());
      std::remove((scratch / "xdg/git/config").c_str());
    }
    for (const char* file : files) {
      // Each file is left out one time in four, so the fallback from one file to another is
      // exercised too.
      if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) continue;
      const std::string text = generate_config(rng);
      ASSERT_TRUE(scratch.write_file(file, text));
      // The description gathers every text and setting of the round, so a failure message holds
      // what is needed to reproduce it.
      description += std::string("--- ") + file + "\n" + text;
    }
    const bool use_xdg = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    if (use_xdg) {
      const std::string text = generate_config(rng);
      ASSERT_TRUE(scratch.write_file("xdg/git/config", text));
      description += "--- xdg/git/config\n" + text;
    }
    environment.set("HOME", scratch / "home");
    environment.set("XDG_CONFIG_HOME", use_xdg ? std::optional<std::string>(scratch / "xdg") : std::nullopt);
    environment.set("GIT_CONFIG_SYSTEM", scratch / "system");
    const bool use_global = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
    environment.set("GIT_CONFIG_GLOBAL", use_global ? std::optional<std::string>(scratch / "global") : std::nullopt);
    description += std::string("GIT_CONFIG_GLOBAL ") + (use_global ? "set" : "unset") + ", XDG_CONFIG_HOME " +
                   (use_xdg ? "set" : "unset");
    // With --path git expands "~" itself, so its output can be compared with the expanded path.
    // Running in the empty "cwd" directory keeps the command away from any repository files.
    const Outcome git = run("cd '" + (scratch / "cwd") + "' && git config --path --get core.excludesFile 2>/dev/null");
    std::optional<std::string> expected;
    if (git.status == 0) {
      std::string value = git.out;
      if (!value.empty() && value.back() == '\n') value.pop_back();
      if (!value.empty() && value[0] != '/') continue;  // relative: left out
      // For an empty value `expected` stays nullopt, which is how global_excludes_path reports
      // that there is no global file.
      if (!value.empty()) expected = value;
    } else if (git.status == 1) {
      // Exit code 1 means that the key is not set anywhere, so the default path is expected: under
      // "xdg" when XDG_CONFIG_HOME is set, else under "home/.config".
      expected = (use_xdg ? scratch / "xdg" : scratch / "home/.config") + "/git/ignore";
    } else {
      continue;  // git refuses some file as a whole
    }
    // A key without "=" is a fatal error to git but no value here.
    if (description.find("excludesfile\n") != std::string::npos) continue;
    ++compared;
    EXPECT_EQ(global_excludes_path(), expected) << "for the files\n" << description;
  }
  // Rounds can be skipped for several reasons, so this guards against a pass in which hardly
  // anything was compared. At least 101 of the 300 rounds must reach the comparison.
  EXPECT_GT(compared, 100) << "too few rounds compared";
}

TEST(BuildGlobal, ReadsOnlyRegularFilesAndKeepsRulesOfBadLines) {
  platform::testing::ScratchDirectory scratch("build_global");
  ScopedEnvironment environment;
  environment.set("GIT_CONFIG_SYSTEM", scratch / "none");
  environment.set("GIT_CONFIG_GLOBAL", scratch / "config");
  environment.set("HOME", scratch.path());
  ASSERT_TRUE(scratch.write_file("config", "[core]\nexcludesfile = ~/excludes\n"));
  // The middle line is a reversed range and gives no rule, which leaves two rules from three
  // lines. The whitelist rule after it shows that reading goes on past the bad line.
  ASSERT_TRUE(scratch.write_file("excludes", "*.o\n[z-a]\n!keep.o\n"));
  IgnoreRuleSetBuilder builder("");
  GlobalRuleSet global = builder.build_global();
  EXPECT_EQ(global.rules.rules().size(), 2u);
  EXPECT_TRUE(global.error.has_value()) << "the bad line is reported";
  EXPECT_TRUE(global.rules.matched_stripped("x.o", false).is_ignore());
  EXPECT_TRUE(global.rules.matched_stripped("keep.o", false).is_whitelist());

  // A FIFO and a device are passed over at once, as a missing file.
  ASSERT_TRUE(scratch.make_fifo("fifo"));
  // Each would go wrong in its own way if it were opened and read plainly: a FIFO without a writer
  // blocks, /dev/zero never ends, and "~" expands to the scratch directory itself.
  const char* const unread[] = {"~/fifo", "/dev/zero", "~/missing", "~"};
  for (const char* path : unread) {
    ASSERT_TRUE(scratch.write_file("config", std::string("[core]\nexcludesfile = ") + path + "\n"));
    GlobalRuleSet none = builder.build_global();
    EXPECT_TRUE(none.rules.is_empty()) << "for " << path;
    EXPECT_FALSE(none.error.has_value()) << "for " << path;
  }
  // An empty value: no global file, not the default.
  ASSERT_TRUE(scratch.make_directory("xdg"));
  ASSERT_TRUE(scratch.make_directory("xdg/git"));
  // This default file holds a rule that matches everything, so it exists and would be found if an
  // empty value were treated as unset.
  ASSERT_TRUE(scratch.write_file("xdg/git/ignore", "*\n"));
  environment.set("XDG_CONFIG_HOME", scratch / "xdg");
  ASSERT_TRUE(scratch.write_file("config", "[core]\nexcludesfile =\n"));
  EXPECT_EQ(global_excludes_path(), std::nullopt);
  // With no `[core]` section left the default applies again, and its single "*" line gives the one
  // rule counted below.
  ASSERT_TRUE(scratch.write_file("config", "[user]\nname = x\n"));
  EXPECT_EQ(global_excludes_path(), scratch / "xdg/git/ignore");
  EXPECT_EQ(builder.build_global().rules.rules().size(), 1u);
}

}  // namespace
}  // namespace zk::ignore
