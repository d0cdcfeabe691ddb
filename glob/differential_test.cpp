// Glob sets against their globs' own regexes: random globs over a small
// alphabet with random options, and random paths. For every path the set's
// matches must be exactly the globs whose regex text, compiled alone,
// matches the path, and the yes-or-no answer must say whether there are
// any: routing a glob to a map, an automaton or a regex set never changes
// an answer. Paths ending in "/" or ".." are left out: there the file-name
// rules of the sets decide, and the edge-case table holds them.
//
// A sample of the regex texts is also checked against Python's `re` on
// bytes with DOTALL, an outside reading of the same regex text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "glob/multi_glob.h"

namespace zk::glob {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string random_glob(std::mt19937_64& rng) {
  static constexpr std::string_view kAlphabet = "ab.......///***??[]!-{},\\";
  // Common whole shapes now and then, so that every strategy is reached.
  static const char* const kShapes[] = {"*.", "**/", "/**", "**/*.", "/**/", "*", "**"};
  std::string glob;
  const std::size_t len = rng() % 9;
  for (std::size_t i = 0; i < len; ++i) {
    if (rng() % 6 == 0) {
      glob += kShapes[rng() % std::size(kShapes)];
    } else {
      glob += kAlphabet[rng() % kAlphabet.size()];
    }
  }
  return glob;
}

GlobParseOptions random_options(std::mt19937_64& rng) {
  const std::uint64_t bits = rng();
  GlobParseOptions options;
  options.case_insensitive = (bits & 7) == 0;
  options.literal_separator = (bits & 8) != 0;
  options.backslash_escape = (bits & 16) != 0;
  options.empty_alternates = (bits & 32) != 0;
  options.allow_unclosed_class = (bits & 64) != 0;
  return options;
}

std::string random_path(std::mt19937_64& rng) {
  static constexpr std::string_view kAlphabet = "abAB..//\\-!,{}[]";
  std::string path;
  const std::size_t len = rng() % 10;
  for (std::size_t i = 0; i < len; ++i) path += kAlphabet[rng() % kAlphabet.size()];
  return path;
}

bool left_to_the_table(const std::string& path) { return path.ends_with("/") || path.ends_with(".."); }

TEST(GlobDifferentialTest, SetsAgreeWithTheirGlobsRegexes) {
  std::mt19937_64 rng(0x5eed);
  std::size_t sets_built = 0, paths_checked = 0, matches_seen = 0;
  std::set<GlobStrategyTag> strategies;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<GlobPattern> globs;
    std::vector<regex::meta::Regex> regexes;
    const std::size_t count = 1 + rng() % 8;
    while (globs.size() < count) {
      auto glob = GlobPatternBuilder(random_glob(rng)).options(random_options(rng)).build();
      if (!glob.ok()) continue;
      auto regex = compile_glob_regex(glob.value().regex());
      ASSERT_TRUE(regex.ok()) << glob.value().regex() << ": " << regex.error().display();
      strategies.insert(glob.value().classify().tag);
      globs.push_back(std::move(glob).value());
      regexes.push_back(std::move(regex).value());
    }
    MultiGlobBuilder builder;
    for (const GlobPattern& g : globs) builder.add(g);
    auto set = builder.build();
    ASSERT_TRUE(set.ok()) << set.error().display();
    ++sets_built;
    std::vector<std::size_t> got;
    for (int p = 0; p < 40; ++p) {
      std::string path = random_path(rng);
      // Some paths made to fit one of the globs' literal parts.
      if (p % 4 == 0) {
        const std::string& from = globs[rng() % globs.size()].glob();
        path = from;
        for (char& c : path) {
          if (c == '*' || c == '?') c = "ab."[rng() % 3];
        }
      }
      if (left_to_the_table(path)) continue;
      ++paths_checked;
      std::vector<std::size_t> want;
      for (std::size_t i = 0; i < regexes.size(); ++i) {
        if (regexes[i].is_match_for_globset(bytes_of(path))) want.push_back(i);
      }
      matches_seen += want.size();
      const PathCandidate candidate = PathCandidate::new_(path);
      set.value().matches_into(candidate, got);
      if (got != want || set.value().is_match_candidate(candidate) != !want.empty()) {
        std::string globs_text;
        for (std::size_t i = 0; i < globs.size(); ++i) {
          globs_text += "\n  " + std::to_string(i) + ": \"" + globs[i].glob() + "\" " + globs[i].regex() + " " +
                        globs[i].classify().debug();
        }
        std::string got_text, want_text;
        for (std::size_t i : got) got_text += std::to_string(i) + " ";
        for (std::size_t i : want) want_text += std::to_string(i) + " ";
        FAIL() << "path \"" << path << "\": got [" << got_text << "], want [" << want_text << "], is_match "
               << set.value().is_match_candidate(candidate) << globs_text;
      }
    }
  }
  EXPECT_EQ(strategies.size(), 8u) << "not every strategy was reached";
  EXPECT_GT(sets_built, 1000u);
  EXPECT_GT(paths_checked, 30000u);
  EXPECT_GT(matches_seen, 3000u);
}

// Python's `re` reads the regex texts (without "(?-u)") on the same bytes.
TEST(GlobDifferentialTest, RegexTextsAgreeWithPython) {
  if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  std::mt19937_64 rng(0xface);
  struct Row {
    std::string regex;
    std::string path;
    bool matched;
  };
  std::vector<Row> rows;
  while (rows.size() < 3000) {
    auto glob = GlobPatternBuilder(random_glob(rng)).options(random_options(rng)).build();
    if (!glob.ok()) continue;
    auto regex = compile_glob_regex(glob.value().regex());
    ASSERT_TRUE(regex.ok());
    for (int p = 0; p < 3; ++p) {
      std::string path = random_path(rng);
      if (p == 0) {
        path = glob.value().glob();
        for (char& c : path) {
          if (c == '*' || c == '?') c = 'a';
        }
      }
      rows.push_back(Row{glob.value().regex().substr(5), path, regex.value().is_match_for_globset(bytes_of(path))});
    }
  }
  const std::string input = "/tmp/zk-glob-python-" + std::to_string(std::random_device{}()) + ".txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (const Row& row : rows) {
      for (const std::string* field : {&row.regex, &row.path}) {
        for (unsigned char c : *field) {
          static constexpr char kHex[] = "0123456789abcdef";
          out << kHex[c >> 4] << kHex[c & 15];
        }
        out << ' ';
      }
      out << '\n';
    }
  }
  const std::string script =
      "import re,sys\n"
      "for line in open(sys.argv[1]):\n"
      "    r, p = (bytes.fromhex(f) for f in (line.split() + [str()])[:2])\n"
      "    print(1 if re.search(r, p, re.DOTALL) else 0)\n";
  const std::string command = "python3 -c '" + script + "' " + input;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answers;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) answers.append(buffer, n);
  ::pclose(pipe);
  std::remove(input.c_str());
  std::size_t line = 0;
  for (std::size_t at = 0; at + 1 < answers.size() && line < rows.size(); at += 2, ++line) {
    const bool python = answers[at] == '1';
    EXPECT_EQ(rows[line].matched, python) << "regex " << rows[line].regex << " on \"" << rows[line].path << "\"";
  }
  EXPECT_EQ(line, rows.size()) << "python answered " << line << " of " << rows.size() << " rows";
}

}  // namespace
}  // namespace zk::glob
