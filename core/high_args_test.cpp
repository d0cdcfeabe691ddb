// Tests of the high-level record: argument vectors go through the flag
// parser, then the derivation, with standard input and the machine's facts
// set per case; tables of patterns and paths, of the output settings, and of
// the policies, colours, host names, sorts and matcher errors.
#include "core/high_args.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <utility>
#include <string>
#include <vector>

#include "cli/system.h"
#include "core/flags/parser.h"
#include "platform/metadata.h"
#include "platform/testing/environment.h"
#include "platform/testing/scratch_directory.h"
#include "platform/testing/standard_input.h"

namespace zk::core {
namespace {

using platform::testing::ScratchDirectory;
using platform::testing::StdinReplacement;
using platform::testing::StdinSource;

// Files the tables name with a leading "@".
class HighArgsTest : public ::testing::Test {
 protected:
  // The directory is made once and shared by all tests of the suite. Tests may add files to it
  // under new names, but these fixtures should keep their contents, because the tables below count
  // on their lines.
  static void SetUpTestSuite() {
    dir_ = new ScratchDirectory("high_args");
    dir_->write_file("dup.txt", "a\nb\na\n");
    dir_->write_file("empty.txt", "");
    // The second line is empty but ended by a newline, so it is a pattern of its own, unlike the
    // contents of `empty.txt`.
    dir_->write_file("empty_line.txt", "x\n\n");
    dir_->write_file("bad3.txt", "a\nb\n\xff\n");
    // Backs standard input in the rows that use `StdinSource::RegularFile`.
    dir_->write_file("stdin.txt", "s\n");
    // Makes f0 to f10, eleven files, because the memory map rows need one path more than ten.
    for (int i = 0; i < 11; ++i) dir_->write_file("f" + std::to_string(i), "text\n");
    // A directory as the only path keeps `single_file` false, which many rows need to see threads,
    // file names and headings at their usual values.
    dir_->make_directory("sub");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Turns "@f1" into the path of f1 in the scratch directory and leaves everything else alone,
  // such as flags, patterns and "-". It reads `dir_`, so it can be called only while the suite is
  // set up.
  static std::string at(const std::string& arg) { return arg.starts_with("@") ? *dir_ / arg.substr(1) : arg; }

  // Runs the arguments through the real flag parser and then the derivation. The default facts, no
  // terminal and 8 processors, make results independent of the machine that runs the tests.
  static platform::Result<HighLevelArgs, platform::Error> derive(const std::vector<std::string>& args,
                                                                  MachineFacts facts = {false, 8}) {
    std::vector<flags::OsString> resolved;
    for (const std::string& arg : args) resolved.push_back(at(arg));
    flags::LowLevelArgs low;
    auto parsed = flags::FlagParser::get().parse(resolved, low);
    // An EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    // After a parse failure the derivation still runs, and the test goes on with its result.
    EXPECT_TRUE(parsed.ok()) << "the arguments should parse: " << ::testing::PrintToString(args);
    // Calls the overload that takes the facts, so `MachineFacts::probe` plays no part in these
    // tests.
    return HighLevelArgs::from_low_level(std::move(low), facts);
  }

  // A pointer, so that creation and removal happen in the suite's set-up and tear-down and not
  // during static initialization.
  static inline ScratchDirectory* dir_ = nullptr;
};

// The printed form quotes each argument, so an empty one or one with spaces can be told apart in
// failure messages.
std::string joined(const std::vector<std::string>& list) { return ::testing::PrintToString(list); }

TEST_F(HighArgsTest, PatternsAndPaths) {
  struct Row {
    std::vector<std::string> args;
    // With no path given, this decides between the implied "-" and "./".
    StdinSource stdin_source;
    std::string stdin_text;
    std::vector<std::string> patterns;
    std::vector<std::string> paths;  // "@" names a scratch file
    bool implicit;
    bool single_file;
    // Only a prefix, since the message for a missing file ends in text from the system. Rows with
    // an error leave the expected patterns and paths empty, and these are not compared.
    std::string error;  // a prefix of the expected message; empty: success
  };
  // The byte 0xFF occurs nowhere in valid UTF-8, so this single byte is enough to make the pattern
  // invalid.
  const std::string bad_utf8 = "\xff";
  // The rows go from repeated patterns and pattern files, through the errors, to explicit and then
  // implied paths. The last five hold the arguments nearly constant and vary standard input: a
  // pipe or regular file gives "-", the null device or a terminal gives "./", and `--files` gives
  // "./" even with a pipe. "bar" and "@nothing-here" do not exist, which shows that a missing path
  // is kept and not rejected.
  const std::vector<Row> rows = {
      {{"-e", "a", "-e", "b", "-e", "a", "@sub"}, StdinSource::NullDevice, "", {"a", "b"}, {"@sub"}, false, false, ""},
      {{"-f", "@dup.txt", "-e", "b", "-e", "c"}, StdinSource::NullDevice, "", {"a", "b", "c"}, {"./"}, true, false, ""},
      {{"-f", "@empty.txt"}, StdinSource::NullDevice, "", {}, {"./"}, true, false, ""},
      {{"-f", "@empty_line.txt"}, StdinSource::NullDevice, "", {"x", ""}, {"./"}, true, false, ""},
      {{"-f", "-", "-f", "-"}, StdinSource::Pipe, "p\n", {}, {}, false, false,
       "error reading -f/--file from stdin: stdin has already been consumed"},
      {{"-f", "-", "-"}, StdinSource::Pipe, "p\n", {}, {}, false, false,
       "error: attempted to read patterns from stdin while also searching stdin"},
      {{"-f", "-"}, StdinSource::Pipe, "p\nq\np\n", {"p", "q"}, {"./"}, true, false, ""},
      {{"-f", "@bad3.txt"}, StdinSource::NullDevice, "", {}, {}, false, false,
       at("@bad3.txt") + ":3: found invalid UTF-8 in pattern at byte offset 0"},
      {{"-f", "@missing.txt"}, StdinSource::NullDevice, "", {}, {}, false, false, at("@missing.txt") + ": "},
      {{bad_utf8, "@f1"}, StdinSource::NullDevice, "", {}, {}, false, false, "pattern given is not valid UTF-8"},
      {{}, StdinSource::NullDevice, "", {}, {}, false, false,
       "zarnok requires at least one pattern to execute a search"},
      {{"-e", "foo", "bar", "@f1"}, StdinSource::NullDevice, "", {"foo"}, {"bar", "@f1"}, false, false, ""},
      {{"-e", "foo", "@f1"}, StdinSource::NullDevice, "", {"foo"}, {"@f1"}, false, true, ""},
      {{"foo", "-"}, StdinSource::NullDevice, "", {"foo"}, {"-"}, false, true, ""},
      {{"foo", "@nothing-here"}, StdinSource::NullDevice, "", {"foo"}, {"@nothing-here"}, false, true, ""},
      {{"--files", "@f1", "@sub"}, StdinSource::NullDevice, "", {}, {"@f1", "@sub"}, false, false, ""},
      {{"--type-list", "foo"}, StdinSource::Pipe, "", {}, {"foo"}, false, true, ""},
      {{"--files"}, StdinSource::Pipe, "", {}, {"./"}, true, false, ""},
      {{"foo"}, StdinSource::Pipe, "", {"foo"}, {"-"}, true, true, ""},
      {{"foo"}, StdinSource::RegularFile, "", {"foo"}, {"-"}, true, true, ""},
      {{"foo"}, StdinSource::NullDevice, "", {"foo"}, {"./"}, true, false, ""},
      {{"foo"}, StdinSource::Terminal, "", {"foo"}, {"./"}, true, false, ""},
  };
  for (const Row& row : rows) {
    const std::string input = joined(row.args);
    // Must be in place before `derive`, which may read patterns from standard input and asks
    // whether it is readable. It stays alive for the whole row.
    StdinReplacement replaced(row.stdin_source, row.stdin_text, at("@stdin.txt"));
    ASSERT_TRUE(replaced.ok()) << "standard input could not be replaced for " << input;
    auto high = derive(row.args);
    if (!row.error.empty()) {
      // Fatal, because the next check reads the error, which a successful result does not have.
      ASSERT_FALSE(high.ok()) << "expected the error " << row.error << " for " << input;
      EXPECT_TRUE(high.error().display().starts_with(row.error))
          << "for " << input << " expected a message starting with " << row.error << ", got "
          << high.error().display();
      // A failed result holds no record, so the field checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(high.ok()) << "for " << input << " expected success, got " << high.error().display();
    std::vector<std::string> paths;
    // Expected paths go through the same "@" replacement as the arguments, so both sides name the
    // same scratch files.
    for (const std::string& path : row.paths) paths.push_back(at(path));
    EXPECT_EQ(high.value().patterns, row.patterns) << "patterns for " << input;
    EXPECT_EQ(high.value().paths, paths) << "paths for " << input;
    EXPECT_EQ(high.value().paths_implicit, row.implicit) << "paths_implicit for " << input;
    EXPECT_EQ(high.value().single_file, row.single_file) << "single_file for " << input;
  }
}

TEST_F(HighArgsTest, PatternOriginsNameTheFirstPlaceOfEachPattern) {
  StdinReplacement replaced(StdinSource::Pipe, "c\nz\n", at("@stdin.txt"));
  ASSERT_TRUE(replaced.ok());
  // Both pattern files and both -e patterns overlap in part, and @f1 is a path because patterns
  // are given by flags.
  auto high = derive({"-f", "@dup.txt", "-e", "b", "-e", "c", "-f", "-", "@f1"});
  ASSERT_TRUE(high.ok()) << high.error().display();
  EXPECT_EQ(high.value().patterns, (std::vector<std::string>{"a", "b", "c", "z"}));
  // Standard input takes its place in the list in reading order, here index 1, under its display
  // name.
  EXPECT_EQ(high.value().pattern_files, (std::vector<std::string>{at("@dup.txt"), "<stdin>"}));
  // `PatternOrigin` has no equality operator, so the expected values are kept in a plain pair and
  // compared field by field.
  struct Origin {
    std::optional<std::size_t> file;
    std::uint64_t line;
  };
  const Origin expected[] = {{0, 1}, {0, 2}, {std::nullopt, 0}, {1, 2}};
  // Fatal, since the loop indexes the actual list by the expected length.
  ASSERT_EQ(high.value().pattern_origins.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(high.value().pattern_origins[i].file, expected[i].file) << "pattern " << i;
    EXPECT_EQ(high.value().pattern_origins[i].line, expected[i].line) << "pattern " << i;
  }
}

TEST_F(HighArgsTest, SearchModeAdjustments) {
  struct Row {
    std::vector<std::string> args;
    SearchMode mode;
  };
  // The third row fixes the order of the two rules: -o turns -c into counting matches, and -v does
  // not turn that back. The last two rows show that -v with -c, or no further flag, changes
  // nothing.
  const std::vector<Row> rows = {
      {{"-c", "-o"}, SearchMode::CountMatches},
      {{"--count-matches", "-v"}, SearchMode::Count},
      {{"-c", "-o", "-v"}, SearchMode::CountMatches},
      {{"-c", "-v"}, SearchMode::Count},
      {{"--count-matches"}, SearchMode::CountMatches},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // Gives every row a pattern and a file, so that only the mode flags differ.
    args.insert(args.end(), {"x", "@f1"});
    auto high = derive(args);
    ASSERT_TRUE(high.ok()) << high.error().display();
    EXPECT_EQ(high.value().run_mode, RunMode::make_search(row.mode))
        << "for " << joined(row.args) << " expected mode " << static_cast<int>(row.mode) << ", got "
        << static_cast<int>(high.value().run_mode.search);
  }
}


// The derived settings as "key=value" words, for the tables below.
std::string describe(const HighLevelArgs& high) {
  std::string out;
  // The space after each word is part of the format: the table test searches for "threads=1 " with
  // it, which keeps "threads=1024 " from passing as a match.
  auto word = [&](const std::string& key, const std::string& value) { out += key + "=" + value + " "; };
  word("column", high.column ? "1" : "0");
  word("heading", high.heading ? "1" : "0");
  word("line", high.line_number ? "1" : "0");
  word("name", high.with_filename ? "1" : "0");
  // The quotes separate an empty separator, shown as '', from no separator at all, shown as none.
  word("sep", high.file_separator ? "'" + *high.file_separator + "'" : "none");
  word("quit", high.quit_on_match ? "1" : "0");
  word("stats", high.stats ? "1" : "0");
  word("threads", std::to_string(high.threads));
  // Any policy other than `Auto` is shown as never.
  word("mmap", high.mmap_policy == searcher::MmapPolicy::Auto ? "auto" : "never");
  // Printed as the enumerator's number, so the expected words change if `ColorMode` is reordered.
  word("color", std::to_string(static_cast<int>(high.color_mode)));
  // Printed as a number because the terminator may be the zero byte, which would be invisible in a
  // message.
  word("term", high.path_terminator ? std::to_string(*high.path_terminator) : "none");
  return out;
}

TEST_F(HighArgsTest, DerivedOutputSettings) {
  struct Row {
    std::vector<std::string> args;
    // Given to the derivation as a fact, so no real terminal is needed.
    bool terminal;
    // A row lists only the words it is about; the other settings are not checked for it.
    std::vector<std::string> expected;  // words describe() must hold
  };
  // The first element is the pattern, so the list has eleven arguments but ten paths, f0 to f9.
  std::vector<std::string> ten = {"x"};
  for (int i = 0; i < 10; ++i) ten.push_back("@f" + std::to_string(i));
  std::vector<std::string> eleven = ten;
  // The eleventh path is the only difference between the row that expects memory maps and the one
  // that does not.
  eleven.push_back("@f10");
  // Many rows come in pairs that differ in one flag. -q alone turns line numbers off on a
  // terminal, yet an explicit -n survives -q. -q stops at the first match, but not together with
  // --stats or --json. Eight jobs shrink to one for a sort or a single file, and `-j 0` gives the
  // machine's 8 just as no -j does. The largest 64-bit value checks that the ceiling holds without
  // overflow.
  const std::vector<Row> rows = {
      // Column, heading, line numbers and file names.
      {{"x", "@sub"}, false, {"column=0", "heading=0", "line=0", "name=1", "color=0"}},
      {{"x", "@sub"}, true, {"column=0", "heading=1", "line=1", "name=1"}},
      {{"--vimgrep", "x", "@f1"}, false, {"column=1", "heading=0", "line=1", "name=1"}},
      {{"--vimgrep", "--heading", "x", "@sub"}, true, {"heading=0"}},
      {{"--no-column", "--vimgrep", "x", "@f1"}, false, {"column=0", "line=1"}},
      {{"--column", "x", "@f1"}, false, {"column=1", "line=1", "name=0"}},
      {{"x", "-"}, true, {"line=0", "name=0"}},
      {{"--column", "x", "-"}, true, {"line=1"}},
      {{"-N", "x", "@sub"}, true, {"line=0"}},
      {{"-n", "-q", "x", "@sub"}, false, {"line=1"}},
      {{"-q", "x", "@sub"}, true, {"line=0"}},
      {{"-l", "x", "@sub"}, true, {"line=0", "sep=none"}},
      {{"--json", "x", "@sub"}, false, {"line=1", "stats=1", "sep=none"}},
      {{"--files", "@sub"}, true, {"line=0", "sep=none", "stats=0"}},
      {{"-I", "x", "@sub"}, false, {"name=0"}},
      {{"-H", "x", "@f1"}, false, {"name=1"}},
      {{"--color", "auto", "x", "@sub"}, true, {"color=1"}},
      {{"--color", "ansi", "x", "@sub"}, false, {"color=3"}},
      {{"--null", "x", "@sub"}, false, {"term=0"}},
      // The file separator.
      {{"-C", "2", "x", "@sub"}, false, {"sep='--'"}},
      {{"-C", "2", "--no-context-separator", "x", "@sub"}, false, {"sep=none"}},
      {{"-C", "2", "-A", "0", "x", "@sub"}, false, {"sep='--'"}},
      {{"-A", "1", "--context-separator", "##", "x", "@sub"}, false, {"sep='##'"}},
      {{"x", "@sub"}, false, {"sep=none"}},
      {{"--passthru", "x", "@sub"}, false, {"sep=none"}},
      {{"--passthru", "--heading", "x", "@sub"}, false, {"sep=''"}},
      {{"-C", "2", "--heading", "x", "@sub"}, false, {"sep=''"}},
      // Quitting on a match.
      {{"-q", "x", "@sub"}, false, {"quit=1"}},
      {{"-q", "--stats", "x", "@sub"}, false, {"quit=0", "stats=1"}},
      {{"-q", "--json", "x", "@sub"}, false, {"quit=0"}},
      {{"-q", "--files", "@sub"}, false, {"quit=1", "stats=0"}},
      // Threads.
      {{"x", "@sub"}, false, {"threads=8"}},
      {{"-j", "8", "--sort", "path", "x", "@sub"}, false, {"threads=1"}},
      {{"-j", "8", "x", "@f1"}, false, {"threads=1"}},
      {{"-j", "3", "x", "@sub"}, false, {"threads=3"}},
      {{"-j", "0", "x", "@sub"}, false, {"threads=8"}},
      // Above the walk's ceiling, the ceiling.
      {{"-j", "1024", "x", "@sub"}, false, {"threads=1024"}},
      {{"-j", "1025", "x", "@sub"}, false, {"threads=1024"}},
      {{"-j", "18446744073709551615", "x", "@sub"}, false, {"threads=1024"}},
      // Memory maps.
      {ten, false, {"mmap=auto"}},
      {eleven, false, {"mmap=never"}},
      {{"x", "@f1", "@sub"}, false, {"mmap=never"}},
      {{"x", "@f1", "-"}, false, {"mmap=never"}},
      {{"--mmap", "x", "@sub"}, false, {"mmap=auto"}},
      {{"--no-mmap", "x", "@f1"}, false, {"mmap=never"}},
  };
  for (const Row& row : rows) {
    // Eight processors in every row, which is where the expected threads=8 comes from.
    auto high = derive(row.args, MachineFacts{row.terminal, 8});
    ASSERT_TRUE(high.ok()) << "for " << joined(row.args) << ": " << high.error().display();
    const std::string got = describe(high.value());
    for (const std::string& word : row.expected) {
      // The added space forces a match up to the end of the word.
      EXPECT_NE(got.find(word + " "), std::string::npos)
          << "for " << joined(row.args) << (row.terminal ? " (terminal)" : " (pipe)") << " expected " << word
          << ", got " << got;
    }
  }
}

TEST_F(HighArgsTest, ThreadsWithoutJobsFollowTheMachine) {
  // Pairs of processors and expected threads. An unknown count, 0, still gives one thread; 5 and
  // 12 are used as they are, and 32 is held to 12.
  const std::vector<std::pair<std::size_t, std::size_t>> rows = {{0, 1}, {1, 1}, {5, 5}, {12, 12}, {32, 12}};
  for (const auto& [processors, threads] : rows) {
    // The path must be a directory, since a single file would give one thread whatever the machine
    // has.
    auto high = derive({"x", "@sub"}, MachineFacts{false, processors});
    ASSERT_TRUE(high.ok()) << high.error().display();
    EXPECT_EQ(high.value().threads, threads) << "for " << processors << " processors";
  }
}

TEST_F(HighArgsTest, BinaryPoliciesFollowTheLastFlag) {
  using searcher::BinaryPolicy;
  struct Row {
    std::vector<std::string> args;
    BinaryPolicy explicit_policy;
    BinaryPolicy implicit_policy;
  };
  // --text and --binary are tried in both orders to show that the later one decides. --null-data
  // turns detection off even beside --binary. Only the row without flags has two different
  // policies, so it alone would reveal the two fields being swapped.
  const std::vector<Row> rows = {
      {{}, BinaryPolicy::convert(0), BinaryPolicy::quit(0)},
      {{"--text"}, BinaryPolicy::none(), BinaryPolicy::none()},
      {{"--text", "--binary"}, BinaryPolicy::convert(0), BinaryPolicy::convert(0)},
      {{"--binary", "--text"}, BinaryPolicy::none(), BinaryPolicy::none()},
      {{"-uuu"}, BinaryPolicy::convert(0), BinaryPolicy::convert(0)},
      {{"-uuu", "--text"}, BinaryPolicy::none(), BinaryPolicy::none()},
      {{"--null-data"}, BinaryPolicy::none(), BinaryPolicy::none()},
      {{"--binary", "--null-data"}, BinaryPolicy::none(), BinaryPolicy::none()},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // Added after the row's flags, so the same pattern and directory serve every row.
    args.insert(args.end(), {"x", "@sub"});
    auto high = derive(args);
    ASSERT_TRUE(high.ok()) << high.error().display();
    EXPECT_EQ(high.value().binary_explicit, row.explicit_policy) << "explicit policy for " << joined(row.args);
    EXPECT_EQ(high.value().binary_implicit, row.implicit_policy) << "implicit policy for " << joined(row.args);
  }
}

TEST_F(HighArgsTest, ChangingTheMatchColourKeepsItBold) {
  auto high = derive({"--colors", "match:fg:blue", "x", "@sub"});
  ASSERT_TRUE(high.ok()) << high.error().display();
  // The expected colours are the default rules with the user's rule appended, which is the order
  // in which a later rule can change one attribute and leave the others.
  std::vector<printer::ColorSpecRule> rules = printer::default_color_rules();
  auto blue = printer::ColorSpecRule::parse("match:fg:blue");
  ASSERT_TRUE(blue.ok());
  rules.push_back(blue.value());
  const printer::PrinterColors expected = printer::PrinterColors::from_rules(rules);
  EXPECT_EQ(high.value().colors, expected);
  EXPECT_TRUE(high.value().colors.match().bold) << "the match colour lost its bold style";
  // Guards against a rule that is accepted but has no effect; the comparison with `expected` would
  // not notice that, since both sides would ignore it alike.
  EXPECT_NE(high.value().colors.match(), printer::PrinterColors::from_rules(printer::default_color_rules()).match());
}

TEST_F(HighArgsTest, FailingHostNameProgramsFallBackToTheSystemName) {
  // Succeeds but prints nothing except white space, so there is no name to use.
  dir_->write_file("blank.sh", "#!/bin/sh\nprintf '  \\n\\t\\n'\n");
  // Prints a usable name but exits with status 3, so the output must not be trusted.
  dir_->write_file("fails.sh", "#!/bin/sh\necho name\nexit 3\n");
  // The spaces around the name check that it is trimmed before use.
  dir_->write_file("good.sh", "#!/bin/sh\necho '  chosen.example  '\n");
  for (const char* name : {"blank.sh", "fails.sh", "good.sh"}) {
    // The scripts are started as programs, so they need the execute bit. The quotes keep a scratch
    // path with spaces in one piece.
    ASSERT_EQ(std::system(("chmod +x '" + (*dir_ / name) + "'").c_str()), 0);
  }
  // May itself be empty; the fallback rows then expect no host name either.
  const std::optional<std::string> system = cli::system_hostname();
  struct Row {
    std::string program;
    std::optional<std::string> host;
  };
  // "@missing.sh" is a full path that does not exist, while the name ending in the process number
  // is looked up on PATH and is very unlikely to be found there. The last row proves that a
  // working program is used at all.
  const std::vector<Row> rows = {
      {"@blank.sh", system},
      {"@fails.sh", system},
      {"@missing.sh", system},
      {"no-such-host-name-program-" + std::to_string(::getpid()), system},
      {"@good.sh", std::string("chosen.example")},
  };
  for (const Row& row : rows) {
    auto high = derive({"--hostname-bin", row.program, "x", "@sub"});
    // A host name program that fails must not fail the whole derivation.
    ASSERT_TRUE(high.ok()) << high.error().display();
    EXPECT_EQ(high.value().hyperlink_settings.env().host(), row.host) << "host name with " << row.program;
  }
}

// A relative name with a "/" is looked up under the PATH directories, not
// taken relative to the current directory.
TEST_F(HighArgsTest, RelativeHostNameProgramWithSlashIsFoundAlongPath) {
  dir_->make_directory("hostbin");
  dir_->write_file("hostbin/name.sh", "#!/bin/sh\necho along.path.example\n");
  ASSERT_EQ(std::system(("chmod +x '" + (*dir_ / "hostbin/name.sh") + "'").c_str()), 0);
  // The lambda keeps `environment` alive for the derivation alone, so the checks below run after
  // its scope has ended.
  auto high = [&] {
    platform::testing::ScopedEnvironment environment;
    // The lookup has to get past a directory that does not exist and an empty entry before it
    // reaches the scratch directory, the only one meant to hold hostbin/name.sh.
    environment.set("PATH", "/nonexistent-dir::" + dir_->path());
    return derive({"--hostname-bin", "hostbin/name.sh", "x", "@sub"});
  }();
  ASSERT_TRUE(high.ok()) << high.error().display();
  EXPECT_EQ(high.value().hyperlink_settings.env().host(), std::optional<std::string>("along.path.example"))
      << "hostbin/name.sh under a PATH directory should have given the host name";
}

TEST_F(HighArgsTest, SortCheckPerKey) {
  // The same file the sort check examines, so the test and the code see the same file system.
  auto own = platform::metadata_of_path("/proc/self/exe");
  ASSERT_TRUE(own.ok());
  // Whether a creation time exists depends on where the tests run, so the expected outcome of that
  // row is decided here.
  const bool has_birth_time = own.value().created.has_value();
  struct Row {
    std::vector<std::string> args;
    std::optional<SortSpec> sort;
  };
  using Key = SortSpec::Key;
  using Order = SortSpec::Order;
  // The last two rows show that a later flag can withdraw a sort, which leaves no value instead of
  // a default one.
  const std::vector<Row> rows = {
      {{"--sort", "path"}, SortSpec{Order::Ascending, Key::Path}},
      {{"--sortr", "modified"}, SortSpec{Order::Descending, Key::Modified}},
      {{"--sort", "accessed"}, SortSpec{Order::Ascending, Key::Accessed}},
      {{"--sort", "created"}, SortSpec{Order::Ascending, Key::Created}},
      {{"--sort-files"}, SortSpec{Order::Ascending, Key::Path}},
      {{"--sort", "path", "--sort", "none"}, std::nullopt},
      {{"--sort-files", "--no-sort-files"}, std::nullopt},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // With --files no pattern is needed, so "@sub" is taken as the path.
    args.insert(args.end(), {"--files", "@sub"});
    auto high = derive(args);
    // The row for creation time has two correct outcomes; without that time the exact message is
    // checked and the rest of the row is skipped.
    if (row.sort && row.sort->key == Key::Created && !has_birth_time) {
      ASSERT_FALSE(high.ok()) << "creation time is missing, yet the sort was accepted";
      EXPECT_EQ(high.error().display(),
                "sorting by creation time isn't supported: creation time is not available for this file system");
      continue;
    }
    ASSERT_TRUE(high.ok()) << "for " << joined(row.args) << ": " << high.error().display();
    EXPECT_EQ(high.value().sort, row.sort) << "sort for " << joined(row.args);
    if (row.sort) {
      // The default facts give 8 processors and the path is a directory, so the sort alone brings
      // this down to one.
      EXPECT_EQ(high.value().threads, 1u) << "a sort runs on one thread";
    }
  }
}

TEST_F(HighArgsTest, TypeAndGlobErrorsSurfaceWithTheirDisplay) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages are compared whole, so nothing may be put in front of or behind them on the way out.
  // -g and --pre-glob fail with the same text although they fill different fields.
  const std::vector<Row> rows = {
      {{"--type-add", "nocolon"}, "invalid definition (format is type:glob, e.g., html:*.html)"},
      {{"-t", "no-such-type"}, "unrecognized file type: no-such-type"},
      {{"-g", "["}, "error parsing glob '[': unclosed character class; missing ']'"},
      {{"--pre-glob", "["}, "error parsing glob '[': unclosed character class; missing ']'"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"x", "@sub"});
    auto high = derive(args);
    ASSERT_FALSE(high.ok()) << "expected the error " << row.message << " for " << joined(row.args);
    EXPECT_EQ(high.error().display(), row.message) << "for " << joined(row.args);
  }
  // The type is defined and selected on one command line, so the definition has to be applied
  // before the selection is looked up.
  auto added = derive({"--type-add", "mine:*.mine", "-t", "mine", "x", "@sub"});
  ASSERT_TRUE(added.ok()) << added.error().display();
  EXPECT_TRUE(added.value().file_types.any_select());
  // One glob of each kind in the same set shows that ignoring case belongs to the single glob and
  // not to all of them.
  auto globbed = derive({"-g", "*.txt", "--iglob", "*.MD", "x", "@sub"});
  ASSERT_TRUE(globbed.ok()) << globbed.error().display();
  const ignore::OverrideGlobs& globs = globbed.value().override_globs;
  // None of the files asked about here is created; the globs are matched against the names.
  EXPECT_TRUE(globs.matched_file(*dir_ / "a.txt").is_whitelist()) << "--glob *.txt should select a.txt";
  EXPECT_TRUE(globs.matched_file(*dir_ / "b.md").is_whitelist()) << "--iglob *.MD should select b.md";
  // Once there are globs that select files, a file that matches none of them is ignored. ".TXT"
  // fails the case-sensitive *.txt, and *.MD does not fit it either.
  EXPECT_TRUE(globs.matched_file(*dir_ / "c.TXT").is_ignore()) << "--glob *.txt is case-sensitive";
  // The switch makes a plain -g behave like --iglob, so the name ignored above is now selected.
  auto insensitive = derive({"--glob-case-insensitive", "-g", "*.txt", "x", "@sub"});
  ASSERT_TRUE(insensitive.ok()) << insensitive.error().display();
  EXPECT_TRUE(insensitive.value().override_globs.matched_file(*dir_ / "c.TXT").is_whitelist())
      << "--glob-case-insensitive should make *.txt select c.TXT";
}

}  // namespace
}  // namespace zk::core
