// The tokenizer's splitting rules as a table: each row is an argument list
// and the transcript of reading it, where the flags max-count, regexp, -m and
// -e ask for their value and every other flag does not.
//
// Transcript words: "-x" and "--name" for flags, "=v" for a value taken by
// the flag before it, "[v]" for a positional value, "$" for the end and
// "!message" for an error (reading stops there).

#include "core/flags/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::core::flags {
namespace {

std::string transcript(const std::vector<OsString>& args) {
  ArgTokenizer tokenizer(args);
  std::string out;
  auto word = [&](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
  for (int guard = 0; guard < 100; ++guard) {
    auto token = tokenizer.next();
    if (!token.ok()) {
      word("!" + token.error().display());
      return out;
    }
    bool takes_value = false;
    switch (token.value().kind) {
      case ArgToken::Kind::End: word("$"); return out;
      case ArgToken::Kind::Value: word("[" + token.value().value + "]"); continue;
      case ArgToken::Kind::Long:
        word("--" + token.value().long_name);
        takes_value = token.value().long_name == "max-count" || token.value().long_name == "regexp";
        break;
      case ArgToken::Kind::Short: {
        const char32_t c = token.value().short_name;
        if (c == 0xFFFD) {
          word("-\xEF\xBF\xBD");
        } else if (c < 0x80) {
          word(std::string("-") + static_cast<char>(c));
        } else {
          word("-U+" + std::to_string(static_cast<unsigned>(c)));
        }
        takes_value = c == 'm' || c == 'e';
        break;
      }
    }
    if (takes_value) {
      auto value = tokenizer.value();
      if (!value.ok()) {
        word("!" + value.error().display());
        return out;
      }
      word("=" + value.value());
    }
  }
  return out + " (no end)";
}

TEST(ArgTokenizer, SplittingRules) {
  struct Row {
    std::vector<OsString> args;
    std::string expected;
  };
  const Row rows[] = {
      {{}, "$"},
      {{"-n"}, "-n $"},
      {{"-nvx"}, "-n -v -x $"},
      {{"--max-count", "5"}, "--max-count =5 $"},
      {{"--max-count=5"}, "--max-count =5 $"},
      {{"--max-count=a=b"}, "--max-count =a=b $"},
      {{"--max-count=", "x"}, "--max-count = [x] $"},
      {{"-m5"}, "-m =5 $"},
      {{"-m=5"}, "-m =5 $"},
      {{"-m==5"}, "-m ==5 $"},
      {{"-nm5x"}, "-n -m =5x $"},
      {{"-nm", "5"}, "-n -m =5 $"},
      {{"-m", "-n"}, "-m =-n $"},
      {{"--max-count", "--"}, "--max-count =-- $"},
      {{"-e", "--max-count", "-n"}, "-e =--max-count -n $"},
      {{"--", "-n", "--x"}, "[-n] [--x] $"},
      {{"--", "--"}, "[--] $"},
      {{"-n", "--", "-m"}, "-n [-m] $"},
      {{"-"}, "[-] $"},
      {{"-", "-n"}, "[-] -n $"},
      {{"foo", "-n", "bar"}, "[foo] -n [bar] $"},
      {{"-n", "", "x"}, "-n [] [x] $"},
      {{"-\xFFn"}, "-\xEF\xBF\xBD -n $"},
      {{"-\xC3\xA9"}, "-U+233 $"},
      {{"--\xFF"}, "--\xEF\xBF\xBD $"},
      {{"-nn"}, "-n -n $"},
      {{"-m"}, "-m !missing argument for option '-m'"},
      {{"-nm"}, "-n -m !missing argument for option '-m'"},
      {{"--max-count"}, "--max-count !missing argument for option '--max-count'"},
      {{"--no-messages=x"}, "--no-messages !unexpected argument for option '--no-messages': \"x\""},
      {{"--no-messages="}, "--no-messages !unexpected argument for option '--no-messages': \"\""},
      {{"-n=x", "y"}, "-n !unexpected argument for option '-n': \"x\""},
      {{"-n=a\"b\\c\td\n\x01\xFF\xC3\xA9"},
       "-n !unexpected argument for option '-n': \"a\\\"b\\\\c\\td\\n\\u{1}\\xFF\xC3\xA9\""},
      {{"--=x"}, "-- !unexpected argument for option '--': \"x\""},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (const OsString& arg : row.args) shown += "<" + arg + ">";
    EXPECT_EQ(transcript(row.args), row.expected) << "for the arguments " << shown;
  }
}

}  // namespace
}  // namespace zk::core::flags
