// The standard and summary printers against GNU grep (LC_ALL=C, -a, -F, no
// colour) over random small trees of text files searched path by path:
// file names on and off, line numbers, byte offsets, context with its
// separators, a NUL after paths, counts, files with and without a match,
// inverted matching and a maximum count, compared byte for byte; the
// events come from a plain reference driver (which does not invert) and
// from the line searcher reading the files. Skipped, saying so, when grep
// is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "printer/path_search.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "printer/summary.h"
#include "printer/testing/sink_events.h"

namespace zk::printer {
namespace {

using matcher::testing::LiteralMatcher;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::File;
using testing::make_searcher;
using testing::shown;

// Goes unquoted into the shell command of run_grep and as it is into the literal matcher, so it
// must stay free of characters the shell treats specially.
constexpr const char* kPattern = "ab";

// Draws every choice from `random` with a plain remainder, so the same generator state gives the
// same files. A tree has one to six files of up to eleven lines, and a file drawn with zero lines
// stays empty.
std::vector<File> random_tree(std::mt19937_64& random) {
  // Fragments can join into a match across words: "a" then "b" gives "ab", and "ba" then "b" gives
  // "bab". A space between them keeps them apart.
  static const char* const kWords[] = {"ab", "a", "b", "xab", "ba", " ", "zz"};
  std::vector<File> files;
  const int count = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) {
    File file;
    // The index makes each path unique, with or without one of the directories d0 to d2. Paths
    // hold no spaces or quotes, which run_grep relies on when it joins them unquoted.
    file.path = (random() % 2 ? "d" + std::to_string(random() % 3) + "/" : std::string()) + "f" + std::to_string(i);
    const int lines = static_cast<int>(random() % 12);
    for (int line = 0; line < lines; ++line) {
      // Zero words make an empty line, which only inverted matching selects.
      const int words = static_cast<int>(random() % 5);
      for (int word = 0; word < words; ++word) file.contents += kWords[random() % 7];
      // The last line goes without its newline about one time in three, so output for an
      // unterminated final line is compared too.
      if (line + 1 < lines || random() % 3 != 0) file.contents += '\n';
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Binary mode keeps NUL bytes and newlines as written. A file that cannot be opened reads as an
// empty string, just like an empty one.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// grep's output for `files` (written under `dir`) with `options`.
std::string run_grep(const std::filesystem::path& dir, const std::vector<File>& files, const std::string& options) {
  // Changing into `dir` first makes grep print the same relative paths that the printers get. The
  // "--" ends the options, so what follows is taken as file names.
  std::string command = "cd '" + dir.string() + "' && LC_ALL=C grep -a -F --color=never " + options + " -e " +
                        kPattern + " --";
  for (const File& file : files) command += " " + file.path;
  // The output file lies inside the tree but is not named on the command line, so grep does not
  // search it. Each run overwrites the one before.
  command += " > '" + (dir / "grep.out").string() + "' 2>/dev/null";
  (void)std::system(command.c_str());
  // The exit status is dropped because grep returns 1 when it selects no line, an ordinary outcome
  // here.
  return read_file(dir / "grep.out");
}

// One request stated twice: as grep's options and as the fields for the printers. Nothing checks
// that the two agree, so a new setting must spell out both.
struct Setting {
  std::string grep_options;
  bool with_filename = true;
  bool line_number = false;
  bool byte_offset = false;
  bool nul_after_path = false;
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  // Absent picks the standard printer. A value picks the summary printer, and byte_offset then has
  // no effect.
  std::optional<SummaryKind> summary;
  bool invert = false;
  std::optional<std::uint64_t> max_count;
};

// The arguments after the options are positional: in setting("-H -n -A 1", true, true, false,
// false, 0, 1) the last two mean no line before and one line after.
Setting setting(std::string grep_options, bool with_filename = true, bool line_number = false,
                bool byte_offset = false, bool nul_after_path = false, std::uint64_t before = 0,
                std::uint64_t after = 0, std::optional<SummaryKind> summary = std::nullopt) {
  Setting s;
  s.grep_options = std::move(grep_options);
  s.with_filename = with_filename;
  s.line_number = line_number;
  s.byte_offset = byte_offset;
  s.nul_after_path = nul_after_path;
  s.before = before;
  s.after = after;
  s.summary = summary;
  return s;
}

// `s` with inverted matching (grep's -v is in its options).
Setting inverted(Setting s) {
  s.invert = true;
  return s;
}

// `s` with a maximum count (grep's -m is in its options).
Setting limited(Setting s, std::uint64_t max_count) {
  s.max_count = max_count;
  return s;
}

// Hands `file` to `sink`: through the reference driver from memory, or,
// with `search_files`, through the line searcher reading the file by its
// path (relative to the current directory, as grep got it).
template <typename Printer>
void search_into(bool search_files, searcher::LineSearcher& searcher, const LiteralMatcher& matcher,
                 Printer& printer, const File& file) {
  if (search_files) {
    auto searched = search_path_with_printer(matcher, searcher, printer, file.path);
    // The error is read only when the check fails, since the streamed message is not evaluated
    // otherwise.
    EXPECT_TRUE(searched.ok()) << file.path << ": " << searched.error().display();
    return;
  }
  auto sink = printer.sink_with_path(matcher, file.path);
  EXPECT_FALSE(drive_lines(searcher, matcher, file.contents, sink).has_value());
}

// One searcher and one printer serve all files of the tree, so whatever the printer carries from
// file to file, such as the separator between context groups, shows up in the result.
std::string print_with_zk(const Setting& setting, const std::vector<File>& files, bool search_files) {
  LineSearcherConfig config;
  config.line_number = setting.line_number;
  config.before_context = setting.before;
  config.after_context = setting.after;
  config.invert_match = setting.invert;
  auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of({kPattern});
  // Engaged with the value 0 means a NUL after the path, as with grep's -Z; disengaged means no
  // terminator is set.
  const std::optional<std::uint8_t> terminator =
      setting.nul_after_path ? std::optional<std::uint8_t>(0) : std::nullopt;
  if (setting.summary) {
    // Zero counts must be kept, because grep -c also prints a line for a file without a match,
    // such as "f0:0".
    auto printer = SummaryPrinterBuilder()
                       .set_kind(*setting.summary)
                       .set_with_filename(setting.with_filename)
                       .set_exclude_zero(false)
                       .set_path_terminator(terminator)
                       .set_max_count(setting.max_count)
                       .build(PrintBuffer::plain());
    for (const File& file : files) search_into(search_files, searcher, matcher, printer, file);
    return std::string(printer.writer().inner().text());
  }
  StandardPrinterBuilder builder;
  builder.set_with_filename(setting.with_filename)
      .set_byte_offset(setting.byte_offset)
      .set_path_terminator(terminator)
      .set_max_count(setting.max_count);
  // grep writes "--" between groups only when context is asked for, and does so across files as
  // well. Without context the separator must stay unset.
  if (setting.before > 0 || setting.after > 0) builder.set_search_separator(std::string("--"));
  auto printer = builder.build(PrintBuffer::plain());
  for (const File& file : files) search_into(search_files, searcher, matcher, printer, file);
  return std::string(printer.writer().inner().text());
}

TEST(PrinterDifferential, AgainstGrepOverRandomTrees) {
  // /dev/null has no lines, so a working grep exits with 1. A missing command gives 127 and a
  // rejected option gives 2, and both make the test skip.
  if (std::system("LC_ALL=C grep -a -F -e x /dev/null >/dev/null 2>&1; test $? -le 1") != 0) {
    GTEST_SKIP() << "GNU grep is not available";
  }
  std::vector<Setting> settings;
  settings.push_back(setting("-H"));
  settings.push_back(setting("-h", false));
  settings.push_back(setting("-H -n", true, true));
  settings.push_back(setting("-h -n -b", false, true, true));
  settings.push_back(setting("-H -b", true, false, true));
  settings.push_back(setting("-H -n -A 1", true, true, false, false, 0, 1));
  settings.push_back(setting("-H -n -B 2", true, true, false, false, 2, 0));
  settings.push_back(setting("-h -n -b -C 1", false, true, true, false, 1, 1));
  settings.push_back(setting("-H -n -Z -C 1", true, true, false, true, 1, 1));
  settings.push_back(setting("-H -Z", true, false, false, true));
  settings.push_back(setting("-H -c", true, false, false, false, 0, 0, SummaryKind::Count));
  settings.push_back(setting("-h -c", false, false, false, false, 0, 0, SummaryKind::Count));
  settings.push_back(setting("-H -c -Z", true, false, false, true, 0, 0, SummaryKind::Count));
  settings.push_back(setting("-l", true, false, false, false, 0, 0, SummaryKind::PathWithMatch));
  settings.push_back(setting("-L", true, false, false, false, 0, 0, SummaryKind::PathWithoutMatch));
  settings.push_back(setting("-l -Z", true, false, false, true, 0, 0, SummaryKind::PathWithMatch));
  settings.push_back(inverted(setting("-H -n -v", true, true)));
  settings.push_back(inverted(setting("-H -n -v -A 1", true, true, false, false, 0, 1)));
  settings.push_back(inverted(setting("-H -c -v", true, false, false, false, 0, 0, SummaryKind::Count)));
  // Lists the files in which no line lacks the pattern, empty files included.
  settings.push_back(inverted(setting("-L -v", true, false, false, false, 0, 0, SummaryKind::PathWithoutMatch)));
  settings.push_back(limited(setting("-H -n -m 2", true, true), 2));
  // The count stops at the limit: a file with five matching lines is reported as 2.
  settings.push_back(limited(setting("-H -c -m 2", true, false, false, false, 0, 0, SummaryKind::Count), 2));

  // The fixed seed repeats the same trees on every run, so a failure can be reproduced.
  std::mt19937_64 random(20261226);
  const auto root = std::filesystem::temp_directory_path() /
                    ("zk_printer_grep_" + std::to_string(std::random_device()()));
  std::size_t compared = 0;
  for (int tree = 0; tree < 8; ++tree) {
    const std::vector<File> files = random_tree(random);
    const auto dir = root / std::to_string(tree);
    for (const File& file : files) {
      std::filesystem::create_directories((dir / file.path).parent_path());
      // The temporary stream closes at the end of this statement, so the contents are on file
      // before grep or the searcher opens it.
      std::ofstream(dir / file.path, std::ios::binary) << file.contents;
    }
    const auto previous = std::filesystem::current_path();
    // The searcher opens file.path relative to the current directory; run_grep changes directory
    // on its own.
    std::filesystem::current_path(dir);
    for (const Setting& setting : settings) {
      const std::string expected = run_grep(dir, files, setting.grep_options);
      // Two empty outputs compare equal, so the total size is kept to show at the end that grep
      // really printed something.
      compared += expected.size();
      std::string described;
      for (const File& file : files) described += file.path + "=" + shown(file.contents) + " ";
      for (bool search_files : {false, true}) {
        if (setting.invert && !search_files) continue;
        const std::string got = print_with_zk(setting, files, search_files);
        // A mismatch does not leave the loop, so the remaining settings still run and the working
        // directory is still restored.
        EXPECT_EQ(got, expected) << "grep " << setting.grep_options << (search_files ? " (files searched)" : "")
                                 << " over " << described << "\nexpected " << shown(expected) << "\ngot      "
                                 << shown(got);
      }
    }
    std::filesystem::current_path(previous);
  }
  // Comes after the working directory has moved back out of the tree being deleted.
  std::filesystem::remove_all(root);
  // The trees are not all empty of matches: grep printed a fair amount.
  EXPECT_GT(compared, 2000u);
}

}  // namespace
}  // namespace zk::printer
