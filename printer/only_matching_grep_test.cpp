// Only-matching output and replacements against outside tools over random
// files: GNU grep -o (LC_ALL=C, -a, -F for a literal), with and without byte
// offsets and line numbers, also for runs of one byte that can match empty
// (grep -o 'x*', whose empty matches print nothing); and sed -n 's/PAT/[&]/gp'
// for the replacement "[$0]" of a literal. Compared byte for byte (but for
// the terminator that sed does not add to a last line without one); skipped,
// saying so, when a tool is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "printer/testing/sink_events.h"

namespace zk::printer {
namespace {

using matcher::testing::ByteRunMatcher;
using matcher::testing::LiteralMatcher;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::shown;

// Makes 0 to 9 lines of 0 to 5 fragments each. Fragments are joined without a separator, so
// matches also arise across their borders: "a" then "b" gives "ab", and "x" then "xx" gives a run
// of three. The last line lacks its terminator about one time in three.
std::string random_text(std::mt19937_64& random) {
  static const char* const kWords[] = {"ab", "a", "b", "xab", "ba", " ", "x", "xx", "aab"};
  std::string text;
  const int lines = static_cast<int>(random() % 10);
  for (int line = 0; line < lines; ++line) {
    const int words = static_cast<int>(random() % 6);
    // The 9 is the length of kWords and must change with it.
    for (int word = 0; word < words; ++word) text += kWords[random() % 9];
    if (line + 1 < lines || random() % 3 != 0) text += '\n';
  }
  return text;
}

// Runs the command through the shell and returns what it wrote to `out`, which each run
// overwrites. The exit status is ignored because grep exits with 1 when no line matches, a normal
// outcome here. The path is put in single quotes, so it must not contain one.
std::string run_tool(const std::string& command, const std::filesystem::path& out) {
  (void)std::system((command + " > '" + out.string() + "' 2>/dev/null").c_str());
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The builder is taken by value, so turning the file name off does not reach the caller's builder,
// which is used for two calls. Line numbers are switched on in the searcher's configuration, not
// in the printer's.
template <typename Matcher>
std::string print_with_zk(const Matcher& matcher, StandardPrinterBuilder builder, bool line_number,
                          const std::string& text) {
  LineSearcherConfig config;
  config.line_number = line_number;
  const auto searcher = make_searcher(config);
  auto printer = builder.set_with_filename(false).build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "f");
  EXPECT_FALSE(drive_lines(searcher, matcher, text, sink).has_value());
  return std::string(printer.writer().inner().text());
}

bool tool_works(const char* command) { return std::system(command) == 0; }

TEST(OnlyMatchingDifferential, AgainstGrepAndSed) {
  // Nothing in /dev/null can match, so a working grep exits with 1; the test accepts 0 and 1 and
  // turns down 2 and above, such as the shell's 127 for a missing command.
  const bool grep = tool_works("LC_ALL=C grep -a -F -e x /dev/null >/dev/null 2>&1; test $? -le 1");
  const bool sed = tool_works("echo ab | LC_ALL=C sed -n 's/ab/[&]/gp' >/dev/null 2>&1");
  if (!grep && !sed) GTEST_SKIP() << "neither GNU grep nor sed is available";
  if (!grep) std::cerr << "GNU grep is not available: only sed is compared\n";
  if (!sed) std::cerr << "sed is not available: only GNU grep is compared\n";
  // The option string and the two flags must ask for the same thing, as one drives grep and the
  // others drive the printer.
  struct Setting {
    const char* options;
    bool line_number;
    bool byte_offset;
  };
  const Setting settings[] = {{"", false, false}, {"-b", false, true}, {"-n", true, false}, {"-n -b", true, true}};
  const LiteralMatcher literal = LiteralMatcher::of({"ab"});
  const ByteRunMatcher runs('x');
  // The fixed seed gives the same 40 texts on each run, so a mismatch can be repeated.
  std::mt19937_64 random(20261226);
  // The random suffix keeps two runs at the same time from writing over each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zk_only_matching_" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const auto input = dir / "in";
  const auto output = dir / "out";
  std::size_t compared = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string text = random_text(random);
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before a tool reads it.
    std::ofstream(input, std::ios::binary) << text;
    const std::string file = "'" + input.string() + "'";
    if (grep) {
      for (const Setting& s : settings) {
        auto builder = StandardPrinterBuilder().set_only_matching(true).set_byte_offset(s.byte_offset);
        const std::string grep_o = std::string("LC_ALL=C grep -a -o --color=never ") + s.options;
        const std::string want_literal = run_tool(grep_o + " -F -e ab " + file, output);
        const std::string got_literal = print_with_zk(literal, builder, s.line_number, text);
        EXPECT_EQ(got_literal, want_literal) << "grep -o -F " << s.options << " ab over " << shown(text)
                                             << "\nexpected " << shown(want_literal) << "\ngot      "
                                             << shown(got_literal);
        // The quotes keep the shell from expanding the star as a file pattern.
        const std::string want_runs = run_tool(grep_o + " -e 'x*' " + file, output);
        const std::string got_runs = print_with_zk(runs, builder, s.line_number, text);
        EXPECT_EQ(got_runs, want_runs) << "grep -o " << s.options << " 'x*' over " << shown(text) << "\nexpected "
                                       << shown(want_runs) << "\ngot      " << shown(got_runs);
        compared += want_literal.size() + want_runs.size();
      }
    }
    if (sed) {
      // With -n and the p flag sed prints only lines where it replaced something, and & stands for
      // the match: "xab" becomes "x[ab]".
      std::string want = run_tool("LC_ALL=C sed -n 's/ab/[&]/gp' " + file, output);
      // sed leaves a last line without terminator so; a printer ends every line.
      if (!want.empty() && want.back() != '\n') want += '\n';
      // Only-matching stays off here, because sed prints the whole line around the replacements.
      const std::string got = print_with_zk(literal, StandardPrinterBuilder().set_replacement("[$0]"), false, text);
      EXPECT_EQ(got, want) << "sed s/ab/[&]/g over " << shown(text) << "\nexpected " << shown(want)
                           << "\ngot      " << shown(got);
      compared += want.size();
    }
  }
  std::filesystem::remove_all(dir);
  // Two empty outputs would compare equal, so the bytes the tools produced are summed and must
  // pass 500 to show that real output was compared.
  EXPECT_GT(compared, 500u);
}

}  // namespace
}  // namespace zk::printer
