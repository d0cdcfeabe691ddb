// The look-around matcher held against the rules: the edge cases as tables,
// and both decoders and every assertion at every position of random
// haystacks against the plain reference in look_reference.h. The random
// haystacks mix ASCII words, line breaks, NULs and every kind of UTF-8 fault
// (cut encodings, overlong forms, surrogates, stray continuation bytes), so
// the decoders' verdicts and the Unicode assertions next to them are all
// reached.
#include "regex/util/look.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/util/decode.h"
#include "regex/util/look_reference.h"

namespace zk::regex::util {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes two digits per byte with single spaces between, so C3 A9 prints as "C3 A9" and an empty
// haystack as an empty string.
std::string hex(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string text(Utf8Decoded d) {
  // The two verdicts that carry no character are named first, so ch is read only for a decoded
  // one.
  if (d.is_none()) return "none";
  if (d.is_invalid()) return "invalid";
  return "U+" + std::to_string(static_cast<std::uint32_t>(d.ch));
}

// The positions of `haystack` where `look` holds.
std::vector<std::size_t> holding(const LookMatcher& matcher, Look look, const Bytes& haystack) {
  std::vector<std::size_t> out;
  // The end of the haystack is a position too, so n bytes give n + 1 positions and an empty
  // haystack still has position 0.
  for (std::size_t at = 0; at <= haystack.size(); ++at) {
    if (matcher.holds(look, haystack, at)) out.push_back(at);
  }
  return out;
}

// Each row lists the complete set of positions where the assertion holds, so an extra position
// fails the test just as a missing one does.
TEST(LookMatcher, EdgeCases) {
  struct Case {
    const char* name;
    Bytes haystack;
    Look look;
    std::vector<std::size_t> holds_at;
  };
  using P = std::vector<std::size_t>;
  // For C3 A9, WordUnicodeNegate holds nowhere: at 0 and 2 exactly one side is a word character,
  // and at 1 the encoding is split, so both sides decode as invalid. The same split keeps the half
  // assertions from holding at 1.
  const std::vector<Case> cases = {
      {"empty: Start", {}, Look::Start, P{0}},
      {"empty: End", {}, Look::End, P{0}},
      {"empty: StartLF", {}, Look::StartLF, P{0}},
      {"empty: EndLF", {}, Look::EndLF, P{0}},
      {"empty: StartCRLF", {}, Look::StartCRLF, P{0}},
      {"empty: EndCRLF", {}, Look::EndCRLF, P{0}},
      {"empty: WordAscii", {}, Look::WordAscii, P{}},
      {"empty: WordUnicode", {}, Look::WordUnicode, P{}},
      {"empty: WordAsciiNegate", {}, Look::WordAsciiNegate, P{0}},
      {"empty: WordUnicodeNegate", {}, Look::WordUnicodeNegate, P{0}},
      {"empty: WordStartHalfAscii", {}, Look::WordStartHalfAscii, P{0}},
      {"empty: WordEndHalfAscii", {}, Look::WordEndHalfAscii, P{0}},
      {"empty: WordStartHalfUnicode", {}, Look::WordStartHalfUnicode, P{0}},
      {"empty: WordEndHalfUnicode", {}, Look::WordEndHalfUnicode, P{0}},
      {"CRLF: StartCRLF not between CR and LF", {0x61, 0x0D, 0x0A, 0x62}, Look::StartCRLF, P{0, 3}},
      {"CRLF: EndCRLF not between CR and LF", {0x61, 0x0D, 0x0A, 0x62}, Look::EndCRLF, P{1, 4}},
      {"lone CR starts a line after it", {0x0D, 0x61}, Look::StartCRLF, P{0, 1}},
      {"lone LF ends a line before it", {0x61, 0x0A}, Look::EndCRLF, P{1, 2}},
      {"StartLF after newline", {0x61, 0x0A, 0x62}, Look::StartLF, P{0, 2}},
      {"EndLF before newline", {0x61, 0x0A, 0x62}, Look::EndLF, P{1, 3}},
      {"e-acute: WordUnicode at its edges", {0xC3, 0xA9}, Look::WordUnicode, P{0, 2}},
      {"e-acute: WordUnicodeNegate nowhere", {0xC3, 0xA9}, Look::WordUnicodeNegate, P{}},
      {"e-acute: WordStartHalfUnicode only at 0", {0xC3, 0xA9}, Look::WordStartHalfUnicode, P{0}},
      {"e-acute: WordEndHalfUnicode only at 2", {0xC3, 0xA9}, Look::WordEndHalfUnicode, P{2}},
      {"e-acute: ASCII word sees no word", {0xC3, 0xA9}, Look::WordAscii, P{}},
      {"word bounded by invalid bytes", {0xFF, 0x61, 0x62, 0x63, 0xFF}, Look::WordUnicode, P{1, 4}},
      {"ASCII word start and end", {0x20, 0x61, 0x62, 0x20}, Look::WordStartAscii, P{1}},
      {"ASCII word end", {0x20, 0x61, 0x62, 0x20}, Look::WordEndAscii, P{3}},
      {"ASCII half start", {0x61, 0x20, 0x62}, Look::WordStartHalfAscii, P{0, 2}},
      {"ASCII half end", {0x61, 0x20, 0x62}, Look::WordEndHalfAscii, P{1, 3}},
      {"underscore and digits are word bytes", {0x5F, 0x39, 0x2D}, Look::WordAscii, P{0, 2}},
      {"Unicode word start at Greek alpha", {0x20, 0xCE, 0xB1}, Look::WordStartUnicode, P{1}},
      {"Unicode word end after Greek alpha", {0xCE, 0xB1, 0x20}, Look::WordEndUnicode, P{2}},
  };
  // The StartLF and EndLF rows rely on the default terminator, which is a newline.
  const LookMatcher matcher;
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name and
    // bytes identify the row that failed.
    EXPECT_EQ(holding(matcher, c.look, c.haystack), c.holds_at) << c.name << " over " << hex(c.haystack);
  }
}

// Changes the terminator from its default to NUL and checks that the LF assertions follow it, both
// by matching at NUL and by no longer matching at a newline.
TEST(LookMatcher, LineTerminatorIsConfigurable) {
  LookMatcher matcher;
  EXPECT_EQ(matcher.line_terminator(), '\n');
  matcher.set_line_terminator(0x00);
  EXPECT_EQ(matcher.line_terminator(), 0x00);
  const Bytes nul{0x61, 0x62, 0x00, 0x63};
  // The NUL sits at index 2, so a line starts after it at 3 and, in the next check, ends before it
  // at 2. The haystack's own edges, 0 and 4, hold as well.
  EXPECT_EQ(holding(matcher, Look::StartLF, nul), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(holding(matcher, Look::EndLF, nul), (std::vector<std::size_t>{2, 4}));
  const Bytes newline{0x61, 0x0A, 0x62};
  // With NUL as terminator the 0x0A is an ordinary byte, so only the start of the haystack is
  // left.
  EXPECT_EQ(holding(matcher, Look::StartLF, newline), (std::vector<std::size_t>{0}));
  EXPECT_EQ(matcher.debug(), "LookMatcher { line_terminator: \\x00 }");
}

// Pins down that the two directions may disagree about the same byte. Reading back from 2 steps
// over 0x80 and finds 'a', while reading forward from 1 starts on 0x80 and is invalid.
TEST(LookMatcher, StrayContinuationAfterALetterDecodesAsTheLetter) {
  const Bytes h{0x61, 0x80};
  EXPECT_EQ(decode_utf8_backward(h, 2), Utf8Decoded::of('a'));
  EXPECT_EQ(decode_utf8_forward(h, 1), Utf8Decoded::invalid());
  // The letter found behind counts as a word character and nothing follows, so a word ends at 2
  // despite the stray byte in between.
  EXPECT_TRUE(LookMatcher().holds(Look::WordEndUnicode, h, 2));
}

// Checks both decoders at one offset per row, which keeps none (no bytes on that side) distinct
// from invalid (bytes that do not decode).
TEST(LookMatcher, DecoderEdgeCases) {
  struct Case {
    const char* name;
    Bytes haystack;
    std::size_t at;
    Utf8Decoded forward;
    Utf8Decoded backward;
  };
  // Inside the euro sign at 2, forward meets a continuation byte, and backward reaches E2 but has
  // only two of its three bytes before the offset. In the last row F0 lies five bytes back, one
  // beyond the reach of the backward scan.
  const std::vector<Case> cases = {
      {"edges of empty", {}, 0, Utf8Decoded::none(), Utf8Decoded::none()},
      {"euro sign", {0xE2, 0x82, 0xAC}, 0, Utf8Decoded::of(0x20AC), Utf8Decoded::none()},
      {"after euro sign", {0xE2, 0x82, 0xAC}, 3, Utf8Decoded::none(), Utf8Decoded::of(0x20AC)},
      {"inside euro sign", {0xE2, 0x82, 0xAC}, 2, Utf8Decoded::invalid(), Utf8Decoded::invalid()},
      {"cut euro sign", {0xE2, 0x82}, 0, Utf8Decoded::invalid(), Utf8Decoded::none()},
      {"overlong slash", {0xC0, 0xAF}, 0, Utf8Decoded::invalid(), Utf8Decoded::none()},
      {"overlong slash behind", {0xC0, 0xAF}, 2, Utf8Decoded::none(), Utf8Decoded::invalid()},
      {"surrogate", {0xED, 0xA0, 0x80}, 0, Utf8Decoded::invalid(), Utf8Decoded::none()},
      {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 0, Utf8Decoded::invalid(), Utf8Decoded::none()},
      {"largest scalar", {0xF4, 0x8F, 0xBF, 0xBF}, 4, Utf8Decoded::none(), Utf8Decoded::of(0x10FFFF)},
      {"F8 lead", {0xF8, 0x80}, 0, Utf8Decoded::invalid(), Utf8Decoded::none()},
      {"four continuations behind", {0x80, 0x80, 0x80, 0x80}, 4, Utf8Decoded::none(), Utf8Decoded::invalid()},
      {"lead too far back", {0xF0, 0x90, 0x80, 0x80, 0x80}, 5, Utf8Decoded::none(), Utf8Decoded::invalid()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8_forward(c.haystack, c.at), c.forward) << c.name;
    EXPECT_EQ(decode_utf8_backward(c.haystack, c.at), c.backward) << c.name;
  }
}

// Expects the boundary bytes that each assertion adds to an empty set. A boundary is the last byte
// of a run that may share a class, so isolating 0x0A takes two of them, 0x09 and 0x0A.
TEST(LookMatcher, MarkByteClasses) {
  struct Case {
    Look look;
    std::uint8_t terminator;
    std::vector<unsigned> boundaries;
  };
  // Each word range contributes the byte before it and its own last byte: 0x2F and 0x39 for the
  // digits, 0x40 and 0x5A for A to Z, 0x5E and 0x5F for the underscore, 0x60 and 0x7A for a to z.
  // 0xFF closes the final run.
  const std::vector<unsigned> word{0x2F, 0x39, 0x40, 0x5A, 0x5E, 0x5F, 0x60, 0x7A, 0xFF};
  // A terminator of 0x00 has no byte below it, so EndLF marks a single boundary. EndCRLF is given
  // the same terminator to show that it marks CR and LF regardless.
  std::vector<Case> cases = {
      {Look::Start, '\n', {}},
      {Look::End, '\n', {}},
      {Look::StartLF, '\n', {0x09, 0x0A}},
      {Look::EndLF, 0x00, {0x00}},
      {Look::StartCRLF, '\n', {0x09, 0x0A, 0x0C, 0x0D}},
      {Look::EndCRLF, 0x00, {0x09, 0x0A, 0x0C, 0x0D}},
  };
  // The word assertions, ASCII and Unicode alike, share one expected list, so they are added by a
  // loop instead of by hand.
  for (Look look : reference::all_looks()) {
    if (LookSet::singleton(look).contains_word()) cases.push_back({look, '\n', word});
  }
  // Six rows from the table plus twelve word kinds. Without this check, a kind that contains_word
  // failed to report would drop out of the test unnoticed.
  ASSERT_EQ(cases.size(), 18u);
  for (const Case& c : cases) {
    // A fresh matcher and set for each row keep one assertion's boundaries from showing up in the
    // next.
    LookMatcher matcher;
    matcher.set_line_terminator(c.terminator);
    ByteClassSet set;
    matcher.mark_byte_classes(c.look, set);
    std::vector<unsigned> got;
    // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned b = 0; b < 256; ++b) {
      if (set.contains(static_cast<std::uint8_t>(b))) got.push_back(b);
    }
    EXPECT_EQ(got, c.boundaries) << syntax::hir::look_name(c.look);
  }
}

// Random haystacks built from pieces that exercise every decoder verdict.
Bytes random_haystack(std::mt19937& rng) {
  // Pieces are joined with no separator, so neighbours can combine: the cut encoding E2 82
  // followed by a stray 80 becomes a valid three-byte character.
  static const std::vector<Bytes> pieces = {
      {'a'}, {'Z'}, {'_'}, {'7'}, {' '}, {'-'}, {0x0A}, {0x0D}, {0x0D, 0x0A}, {0x00},
      {0xC3, 0xA9},              // e-acute, a word character
      {0xCE, 0xB1},              // Greek alpha
      {0xE2, 0x82, 0xAC},        // euro sign, not a word character
      {0xE2, 0x80, 0x83},        // em space
      {0xF0, 0x9D, 0x90, 0x80},  // mathematical bold A, a word character
      {0xF0, 0x9F, 0x98, 0x80},  // an emoji
      {0xE2, 0x82},              // cut encoding
      {0xF0, 0x9D, 0x90},        // cut encoding
      {0xC0, 0xAF},              // overlong
      {0xE0, 0x80, 0xAF},        // overlong
      {0xED, 0xA0, 0x80},        // surrogate
      {0xF4, 0x90, 0x80, 0x80},  // above U+10FFFF
      {0x80}, {0xBF},            // stray continuation bytes
      {0xF8}, {0xFF},
  };
  Bytes out;
  // Gives 0 to 11 pieces, so empty haystacks come up as well, and the length stays at or below 44
  // bytes. That keeps checking every position cheap.
  const std::size_t count = rng() % 12;
  for (std::size_t i = 0; i < count; ++i) {
    // About one step in eight adds an arbitrary byte, the low eight bits of the draw, to reach
    // sequences that the table does not list.
    if (rng() % 8 == 0) {
      out.push_back(static_cast<std::uint8_t>(rng()));
    } else {
      const Bytes& piece = pieces[rng() % pieces.size()];
      out.insert(out.end(), piece.begin(), piece.end());
    }
  }
  return out;
}

TEST(LookMatcher, DecodersAgreeWithReferenceAtEveryOffset) {
  // The fixed seed makes each run draw the same haystacks, so a failure can be reproduced.
  // Reordering the pieces or adding a draw changes them all.
  std::mt19937 rng(17);
  for (int round = 0; round < 3000; ++round) {
    const Bytes h = random_haystack(rng);
    for (std::size_t at = 0; at <= h.size(); ++at) {
      // ASSERT ends the test at the first mismatch, and the message prints the haystack in hex
      // with both verdicts, enough to copy the case into the table above.
      ASSERT_EQ(decode_utf8_forward(h, at), reference::forward(h, at))
          << "forward at " << at << " of " << hex(h) << ": expected " << text(reference::forward(h, at)) << ", got "
          << text(decode_utf8_forward(h, at));
      ASSERT_EQ(decode_utf8_backward(h, at), reference::backward(h, at))
          << "backward at " << at << " of " << hex(h) << ": expected " << text(reference::backward(h, at))
          << ", got " << text(decode_utf8_backward(h, at));
    }
  }
}

// Runs every assertion under three terminators, each of which also occurs among the pieces. The
// generator is not reseeded between them, so each terminator gets its own 1500 haystacks.
TEST(LookMatcher, EveryKindAgreesWithReferenceAtEveryPosition) {
  std::mt19937 rng(1717);
  const std::vector<Look> looks = reference::all_looks();
  for (std::uint8_t terminator : {std::uint8_t{0x0A}, std::uint8_t{0x0D}, std::uint8_t{0x00}}) {
    LookMatcher matcher;
    matcher.set_line_terminator(terminator);
    for (int round = 0; round < 1500; ++round) {
      const Bytes h = random_haystack(rng);
      for (std::size_t at = 0; at <= h.size(); ++at) {
        for (Look look : looks) {
          // The reference takes the terminator as an argument while the matcher stores it, so both
          // must be given the same value.
          const bool expected = reference::holds(look, terminator, h, at);
          // The terminator is widened to int for the message because a uint8_t would be printed as
          // a character.
          ASSERT_EQ(matcher.holds(look, h, at), expected)
              << syntax::hir::look_name(look) << " at " << at << " of " << hex(h) << " with terminator "
              << int{terminator} << ": expected " << expected;
        }
      }
    }
  }
}

// One byte gives positions 0 and 1, so 2 is the first one out of range. The call must stop the
// program even for Start, which can be decided without reading a byte.
TEST(LookMatcherDeathTest, PositionBeyondTheHaystack) {
  const Bytes h{0x61};
  EXPECT_DEATH((void)LookMatcher().holds(Look::Start, h, 2),
               "look-around position 2 is beyond the haystack of length 1");
}

}  // namespace
}  // namespace zk::regex::util
