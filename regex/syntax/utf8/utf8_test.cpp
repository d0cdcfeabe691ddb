// UTF-8: the byte-range sequences of scalar ranges (a table of cases, reversal,
// and whole and random ranges matching exactly their encodings), ends that
// are not scalar values, and the decoder's refusals.
#include "regex/syntax/utf8/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zk::regex::syntax::utf8 {
namespace {

// Joins the debug texts with "; " in the order `next` gives them, so the table checks order as
// well as content. An empty range gives an empty string.
std::string all_sequences(char32_t start, char32_t end) {
  std::string out;
  Utf8Sequences it(start, end);
  while (std::optional<Utf8Sequence> seq = it.next()) {
    if (!out.empty()) out += "; ";
    out += debug(*seq);
  }
  return out;
}

TEST(Utf8SequencesTest, Table) {
  struct Case {
    char32_t start;
    char32_t end;
    const char* expected;
  };
  // In the full range the leads E0, ED, F0 and F4 stand apart because their second byte is
  // restricted: E0 and F0 exclude longer-than-needed forms, ED excludes surrogates and F4 excludes
  // values above U+10FFFF.
  const Case cases[] = {
      {0x0, 0x10FFFF,
       "[00-7F]; [C2-DF][80-BF]; [E0][A0-BF][80-BF]; [E1-EC][80-BF][80-BF]; [ED][80-9F][80-BF]; "
       "[EE-EF][80-BF][80-BF]; [F0][90-BF][80-BF][80-BF]; [F1-F3][80-BF][80-BF][80-BF]; "
       "[F4][80-8F][80-BF][80-BF]"},
      {0x61, 0x3B1, "[61-7F]; [C2-CD][80-BF]; [CE][80-B1]"},
      {0x3B1, 0x3C9, "[CE][B1-BF]; [CF][80-89]"},
      {0xD7FF, 0xE000, "[ED][9F][BF]; [EE][80][80]"},
      {0x7F, 0x80, "[7F]; [C2][80]"},
      {0x20AC, 0x20AC, "[E2][82][AC]"},
      {0x62, 0x61, ""},
      {0xD7FF, 0xD7FF, "[ED][9F][BF]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_sequences(c.start, c.end), c.expected) << std::hex << "U+" << unsigned(c.start) << "..U+" << unsigned(c.end);
  }
}

// Three ranges swap their outer two and keep the middle one; a single range must come back
// unchanged.
TEST(Utf8SequencesTest, ReverseSwapsRanges) {
  Utf8Sequences it(0x20AC, 0x20AC);
  Utf8Sequence seq = *it.next();
  seq.reverse();
  EXPECT_EQ(debug(seq), "[AC][82][E2]");
  Utf8Range one[1] = {{0x61, 0x62}};
  Utf8Sequence single(one);
  single.reverse();
  EXPECT_EQ(debug(single), "[61-62]");
}

std::vector<std::uint8_t> encode(char32_t c) {
  std::vector<std::uint8_t> out;
  append_utf8(c, out);
  return out;
}

// The product of the range widths: [C2-DF][80-BF] gives 30 * 64 = 1920, the number of values in
// U+0080..U+07FF.
std::uint64_t strings_matched(const Utf8Sequence& seq) {
  std::uint64_t n = 1;
  for (const Utf8Range& r : seq.ranges()) n *= static_cast<std::uint64_t>(r.end - r.start + 1);
  return n;
}

// Checks that the sequences of [start, end] match exactly the encodings of
// the scalar values in it: every encoding (and, reversed, its reverse) is
// matched by exactly one sequence, values just outside by none, and the
// sequences together match no more strings than there are values.
void check_range_exactly(char32_t start, char32_t end) {
  std::vector<Utf8Sequence> forward;
  Utf8Sequences it(start, end);
  while (std::optional<Utf8Sequence> seq = it.next()) forward.push_back(*seq);
  std::vector<Utf8Sequence> reversed = forward;
  for (Utf8Sequence& seq : reversed) seq.reverse();

  std::uint64_t values = 0;
  // `end` is at most U+10FFFF, so `c` can pass it and the loop ends. Surrogates inside the range
  // are neither counted nor encoded.
  for (char32_t c = start; c <= end; ++c) {
    if (!is_scalar_value(c)) continue;
    ++values;
    std::vector<std::uint8_t> bytes = encode(c);
    std::vector<std::uint8_t> reversed_bytes(bytes.rbegin(), bytes.rend());
    // A count of 0 would mean a gap and a count above 1 an overlap, so exactly one match is
    // required in each direction.
    auto count = std::count_if(forward.begin(), forward.end(), [&](const Utf8Sequence& s) { return s.matches(bytes); });
    auto rcount = std::count_if(reversed.begin(), reversed.end(),
                                [&](const Utf8Sequence& s) { return s.matches(reversed_bytes); });
    if (count != 1 || rcount != 1) {
      ADD_FAILURE() << std::hex << "U+" << unsigned(c) << " matched " << count << " forward and " << rcount
                    << " reversed sequences of U+" << unsigned(start) << "..U+" << unsigned(end);
      // Stops at the first bad value; a broken split could otherwise report a failure for each of
      // a million values.
      return;
    }
  }
  // When `start` is 0, `start - 1` wraps to FFFFFFFF and is skipped by the U+10FFFF limit, as is
  // `end + 1` at the top of the range.
  for (char32_t outside : {start - 1, end + 1}) {
    if (start > end || outside > 0x10FFFF || !is_scalar_value(outside) || (outside >= start && outside <= end)) continue;
    std::vector<std::uint8_t> bytes = encode(outside);
    for (const Utf8Sequence& s : forward) EXPECT_FALSE(s.matches(bytes)) << std::hex << "U+" << unsigned(outside);
  }
  // Each value was matched once above, so equal totals leave no room for a matched string that is
  // not the encoding of a value in the range.
  std::uint64_t matched = 0;
  for (const Utf8Sequence& s : forward) matched += strings_matched(s);
  EXPECT_EQ(matched, values) << std::hex << "U+" << unsigned(start) << "..U+" << unsigned(end);
}

TEST(Utf8SequencesTest, WholeRangeMatchesExactlyTheEncodings) { check_range_exactly(0, 0x10FFFF); }

TEST(Utf8SequencesTest, RandomRangesMatchExactlyTheirEncodings) {
  // The fixed seed repeats the same ranges from run to run, so a failure can be reproduced.
  std::mt19937 rng(7);
  // Ends near the length, continuation and surrogate boundaries are the
  // interesting ones; mix them with uniform picks.
  const char32_t edges[] = {0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x3FFFF, 0x40000, 0x10FFFF};
  auto pick = [&]() -> char32_t {
    for (;;) {
      // An edge is moved by -1, 0 or +1. The results that are not scalar values, such as 0 - 1
      // (wrapped), D7FF + 1 or 10FFFF + 1, are drawn again.
      char32_t c = rng() % 2 ? edges[rng() % std::size(edges)] + (rng() % 3) - 1 : rng() % 0x110000;
      if (is_scalar_value(c)) return c;
    }
  };
  for (int i = 0; i < 200; ++i) {
    char32_t a = pick();
    char32_t b = pick();
    if (a > b) std::swap(a, b);
    // Bounds the cost, as each value is tested against each sequence. The shortened `b` may land
    // on a surrogate; stepping down then stops at U+D7FF at the latest, which is not below `a`.
    if (b - a > 0x2000) b = a + rng() % 0x2000;
    while (!is_scalar_value(b)) --b;
    check_range_exactly(a, b);
  }
}

// Both ends agree above the low six bits, so no split applies and the range arrives whole at the
// scalar check. The constructor alone would not stop, hence the call to `next`.
TEST(Utf8SequencesTest, NonScalarEndsStop) {
  EXPECT_DEATH(
      {
        Utf8Sequences it(0x110000, 0x110001);
        (void)it.next();
      },
      "not scalar values");
}

TEST(Utf8DecodeTest, RejectsInvalidForms) {
  // C0, C1, F5 and a lone 80 fail on the lead byte, E0 80 80 on the minimum for its length, ED A0
  // 80 (U+D800) and F4 90 80 80 (U+110000) on the scalar check, and E2 82 for want of a third
  // byte.
  const std::vector<std::vector<std::uint8_t>> invalid = {
      {0x80}, {0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80},
      {0xF5, 0x80, 0x80, 0x80}, {0xE2, 0x82}, {}};
  for (const auto& bytes : invalid) EXPECT_FALSE(decode_utf8(bytes).has_value());
  // The trailing 41 shows that only the first character is decoded and that the length excludes
  // what follows.
  std::vector<std::uint8_t> euro = {0xE2, 0x82, 0xAC, 0x41};
  std::optional<DecodedChar> c = decode_utf8(euro);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->value, U'\u20AC');
  EXPECT_EQ(c->len, 3u);
}

}  // namespace
}  // namespace zk::regex::syntax::utf8
