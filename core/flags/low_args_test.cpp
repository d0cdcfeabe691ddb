// The record's defaults and the value conversions every handler shares.

#include "core/flags/low_args.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::core::flags {
namespace {

TEST(LowLevelArgs, Defaults) {
  const LowLevelArgs args;
  // An optional without a value is a state of its own, the one --no-context-separator leaves
  // behind, so the default has to be a present "--".
  EXPECT_EQ(args.context_separator, std::optional<std::string>("--"));
  EXPECT_EQ(args.field_context_separator, "-");
  EXPECT_EQ(args.field_match_separator, ":");
  EXPECT_EQ(args.color, ColorMode::Auto);
  EXPECT_EQ(args.mode, RunMode::make_search(SearchMode::Standard));
  EXPECT_FALSE(args.special.has_value());
  EXPECT_EQ(args.context, (ContextMode{ContextMode::Kind::Limited, {}}));
  EXPECT_TRUE(args.positional.empty() && args.patterns.empty() && args.globs.empty() && args.iglobs.empty() &&
              args.ignore_file.empty() && args.type_changes.empty() && args.pre_glob.empty());
  EXPECT_EQ(args.unrestricted, 0u);
  EXPECT_EQ(args.case_mode, CaseMode::Sensitive);
  EXPECT_EQ(args.binary, BinaryMode::Auto);
  EXPECT_EQ(args.mmap, MmapMode::Auto);
  EXPECT_EQ(args.engine, EngineChoice::Default);
  EXPECT_EQ(args.buffer, BufferMode::Auto);
  EXPECT_EQ(args.encoding, EncodingMode::make_auto());
}

// 18446744073709551615 is 2^64 - 1, the largest 64-bit value, and has to pass; the number one
// higher stands among the refusals below.
TEST(Conversions, NumbersAcceptedAndRefused) {
  EXPECT_EQ(parse_number_value("+5").value(), 5u);
  EXPECT_EQ(parse_number_value("007").value(), 7u);
  EXPECT_EQ(parse_number_value("18446744073709551615").value(), 18446744073709551615ull);
  struct Row {
    std::string value;
    std::string chain;
  };
  // Only the wholly empty text gets the empty-string message; a sign with no digit after it counts
  // as an invalid digit. Blanks are not trimmed and size suffixes mean nothing here, so " 5" and
  // "5k" fail. "5\xFF" expects the encoding message, so bad UTF-8 is reported in place of the bad
  // digit.
  const Row rows[] = {
      {"", "value is not a valid number: cannot parse integer from empty string"},
      {"+", "value is not a valid number: invalid digit found in string"},
      {"-", "value is not a valid number: invalid digit found in string"},
      {"-1", "value is not a valid number: invalid digit found in string"},
      {" 5", "value is not a valid number: invalid digit found in string"},
      {"5k", "value is not a valid number: invalid digit found in string"},
      {"18446744073709551616", "value is not a valid number: number too large to fit in target type"},
      {"5\xFF", "value is not valid UTF-8"},
  };
  for (const Row& row : rows) {
    auto number = parse_number_value(row.value);
    ASSERT_FALSE(number.ok()) << "expected an error for '" << row.value << "'";
    EXPECT_EQ(number.error().display(), row.chain) << row.value;
  }
}

TEST(Conversions, Sizes) {
  // The suffix counts in powers of 1024: 10 * 1024 * 1024 = 10485760.
  EXPECT_EQ(parse_size_value("10M").value(), 10485760u);
  EXPECT_EQ(parse_size_value("\xFF").error().display(), "value is not valid UTF-8");
  EXPECT_EQ(parse_size_value("1T").error().display(),
            "invalid size: invalid format for size '1T', which should be a non-empty sequence of digits followed "
            "by an optional 'K', 'M' or 'G' suffix");
}

TEST(Conversions, TextAndSeparators) {
  // C3 A9 is a complete two-byte sequence, while C3 alone is cut off after its lead byte and is
  // refused.
  EXPECT_EQ(convert_text("\xC3\xA9").value(), "\xC3\xA9");
  EXPECT_EQ(convert_text("\xC3").error().display(), "value is not valid UTF-8");
  // The argument is the four characters \x00, which unescape to one zero byte. The expected value
  // is built with a count because a plain "\0" literal would convert to an empty string.
  EXPECT_EQ(parse_separator_value("\\x00").value(), std::string(1, '\0'));
  EXPECT_EQ(parse_separator_value("").value(), "");
  EXPECT_EQ(parse_separator_value("\\xFF").value(), "\xFF");
  // The same byte is accepted as the escape \xFF above and refused when given raw, since the text
  // must be valid UTF-8 before it is unescaped.
  const auto refused = parse_separator_value("\xFF");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(),
            "separator must be valid UTF-8 (use escape sequences to provide a separator that is not valid UTF-8)");
  EXPECT_EQ(refused.error().cause(), nullptr);
}

}  // namespace
}  // namespace zk::core::flags
