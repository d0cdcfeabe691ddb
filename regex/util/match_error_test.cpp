// Search failures: every display text with the byte escapes, and the record
// staying one pointer wide.
#include "regex/util/match_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/util/escape.h"

namespace zk::regex::util {
namespace {

// Each row builds its error through a factory function and compares the whole sentence. The three
// quit rows show the ways a byte can appear: a short escape for 0x0A, quotes around a space, and
// hex for 0xE2, which is not ASCII.
TEST(MatchError, DisplayTexts) {
  struct Case {
    MatchError error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {MatchError::quit(0x0A, 12), "quit search after observing byte \\n at offset 12"},
      {MatchError::quit(0x20, 12), "quit search after observing byte ' ' at offset 12"},
      {MatchError::quit(0xE2, 12), "quit search after observing byte \\xE2 at offset 12"},
      {MatchError::gave_up(40), "gave up searching at offset 40"},
      {MatchError::haystack_too_long(1048577), "haystack of length 1048577 is too long"},
      {MatchError::unsupported_anchored(AnchoredMode::no()), "unanchored searches are not supported or enabled"},
      {MatchError::unsupported_anchored(AnchoredMode::yes()), "anchored searches are not supported or enabled"},
      {MatchError::unsupported_anchored(AnchoredMode::pattern(PatternID::must(3))),
       "anchored searches for a specific pattern (3) are not supported or enabled"},
  };
  // The debug form goes into the failure output, so a failing row can be told from the others.
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text) << c.error.debug();
}

TEST(MatchError, EscapedBytes) {
  struct Case {
    std::uint8_t byte;
    const char* text;
  };
  // '!' (0x21) and '~' (0x7E) are the ends of the visible range and stand as themselves; 0x1F and
  // 0x7F lie just outside it and turn to hex. 0x0B is a control byte that gets no short escape,
  // and its hex digits are upper case.
  const std::vector<Case> cases = {
      {' ', "' '"},   {'\t', "\\t"},  {'\n', "\\n"},  {'\r', "\\r"},    {'"', "\\\""},   {'\'', "\\'"},
      {'\\', "\\\\"}, {'!', "!"},     {'~', "~"},     {'a', "a"},       {0x00, "\\x00"}, {0x0B, "\\x0B"},
      {0x1F, "\\x1F"}, {0x7F, "\\x7F"}, {0x80, "\\x80"}, {0xFF, "\\xFF"},
  };
  // The conversion to int prints the byte as a number; a std::uint8_t would be streamed as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(debug_escaped_byte(c.byte), c.text) << "byte " << int{c.byte};
}

TEST(MatchError, KindsCopiesAndDebug) {
  const MatchError quit = MatchError::quit('x', 5);
  EXPECT_EQ(quit.kind().type, MatchErrorKind::Type::Quit);
  EXPECT_EQ(quit.kind().byte, 'x');
  EXPECT_EQ(quit.kind().offset, 5u);
  const MatchError copy = quit;
  // Equality goes by content: the two records compare equal although they lie at different
  // addresses.
  EXPECT_EQ(copy, quit);
  EXPECT_NE(&copy.kind(), &quit.kind()) << "a copy owns its own record";
  EXPECT_EQ(quit.debug(), "MatchError(Quit { byte: x, offset: 5 })");
  EXPECT_EQ(MatchError::unsupported_anchored(AnchoredMode::yes()).debug(),
            "MatchError(UnsupportedAnchored { mode: Yes })");
  EXPECT_EQ(MatchError::haystack_too_long(9).kind().len, 9u);
  EXPECT_EQ(sizeof(MatchError), sizeof(void*));
}

}  // namespace
}  // namespace zk::regex::util
