// Sizes and decimal numbers: the cases of each rule and message, and the
// 64-bit limits. The differential test against Python's integers is
// flags_oracle_test in core/flags.

#include "cli/size.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::cli {
namespace {

TEST(ParseHumanSize, Accepted) {
  struct Row {
    const char* text;
    std::uint64_t size;
  };
  // The long suffixed rows are the largest count each suffix allows: 2^54 - 1 for K, 2^44 - 1 for
  // M and 2^34 - 1 for G. The K result is therefore 2^64 - 1024, and the last row is the 64-bit
  // maximum itself.
  const Row rows[] = {
      {"0", 0},
      {"10K", 10240},
      {"2M", 2097152},
      {"1G", 1073741824},
      {"007", 7},
      {"18014398509481983K", 18446744073709550592ull},
      {"17592186044415M", 17592186044415ull << 20},
      {"17179869183G", 17179869183ull << 30},
      {"18446744073709551615", 18446744073709551615ull},
  };
  for (const Row& row : rows) {
    auto size = parse_human_size(row.text);
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // success.
    ASSERT_TRUE(size.ok()) << row.text << ": " << size.error().display();
    EXPECT_EQ(size.value(), row.size) << row.text;
  }
}

TEST(ParseHumanSize, RefusedWithTheirMessages) {
  // Starts with the closing quote, so each row just adds its own text in front.
  const std::string format = "', which should be a non-empty sequence of digits followed by an optional 'K', 'M' or 'G' suffix";
  struct Row {
    std::string text;
    std::string message;
  };
  // The three "size too big" rows are one above the largest accepted counts. The last two rows
  // fail earlier, while the digits alone are read, so they give the integer message even with a
  // valid K behind them. "1.5M" is a format error because its digits stop at the dot and leave a
  // suffix of three characters.
  const Row rows[] = {
      {"10k", "invalid format for size '10k" + format},
      {"10KB", "invalid format for size '10KB" + format},
      {"K", "invalid format for size 'K" + format},
      {"", "invalid format for size '" + format},
      {"+5", "invalid format for size '+5" + format},
      {" 5", "invalid format for size ' 5" + format},
      {"5 ", "invalid format for size '5 " + format},
      {"1.5M", "invalid format for size '1.5M" + format},
      {"18014398509481984K", "size too big in '18014398509481984K'"},
      {"17592186044416M", "size too big in '17592186044416M'"},
      {"17179869184G", "size too big in '17179869184G'"},
      {"18446744073709551616",
       "invalid integer found in size '18446744073709551616': number too large to fit in target type"},
      {"99999999999999999999K",
       "invalid integer found in size '99999999999999999999K': number too large to fit in target type"},
  };
  for (const Row& row : rows) {
    auto size = parse_human_size(row.text);
    ASSERT_FALSE(size.ok()) << "expected an error for '" << row.text << "', got " << size.value();
    EXPECT_EQ(size.error().display(), row.message) << row.text;
  }
}

TEST(ParseHumanSize, DebugFormNamesTypeAndFields) {
  EXPECT_EQ(parse_human_size("10k").error().debug(), "ParseSizeError { original: \"10k\", kind: InvalidFormat }");
  // The digits end at "G", so the suffix is "G9", which is too long even though it starts with a
  // valid letter.
  EXPECT_EQ(parse_human_size("9G9").error().debug(), "ParseSizeError { original: \"9G9\", kind: InvalidFormat }");
  EXPECT_EQ(parse_human_size("17179869184G").error().debug(),
            "ParseSizeError { original: \"17179869184G\", kind: Overflow }");
  // The one kind that nests the integer parser's own debug form inside its parentheses.
  EXPECT_EQ(parse_human_size("18446744073709551616").error().debug(),
            "ParseSizeError { original: \"18446744073709551616\", kind: InvalidInt(ParseIntError { kind: PosOverflow }) }");
}

TEST(ParseU64, ReasonsInOrderOfReading) {
  struct Row {
    const char* text;
    ParseIntErrorKind kind;
  };
  // "++1" loses just one sign and fails on the second. In "184467440737095516150" the first twenty
  // digits are exactly the maximum, so the final 0 overflows. The twentieth 9 of the last row
  // overflows before the "x" is looked at.
  const Row rows[] = {
      {"", ParseIntErrorKind::Empty},
      {"+", ParseIntErrorKind::InvalidDigit},
      {"-", ParseIntErrorKind::InvalidDigit},
      {"-1", ParseIntErrorKind::InvalidDigit},
      {"++1", ParseIntErrorKind::InvalidDigit},
      {" 1", ParseIntErrorKind::InvalidDigit},
      {"5k", ParseIntErrorKind::InvalidDigit},
      {"18446744073709551616", ParseIntErrorKind::PosOverflow},
      {"184467440737095516150", ParseIntErrorKind::PosOverflow},
      {"99999999999999999999x", ParseIntErrorKind::PosOverflow},
  };
  for (const Row& row : rows) {
    auto number = parse_u64(row.text);
    ASSERT_FALSE(number.ok()) << "expected an error for '" << row.text << "'";
    EXPECT_EQ(number.error().kind, row.kind) << row.text << ": " << number.error().display();
  }
  EXPECT_EQ(parse_u64("+5").value(), 5u);
  EXPECT_EQ(parse_u64("007").value(), 7u);
  EXPECT_EQ(parse_u64("18446744073709551615").value(), 18446744073709551615ull);
  // Leading zeros leave the value at 0, so the limit is on the number and not on the count of
  // digits.
  EXPECT_EQ(parse_u64("0000000000000000000000018446744073709551615").value(), 18446744073709551615ull);
}

}  // namespace
}  // namespace zk::cli
