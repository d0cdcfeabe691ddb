// The reverse-strategy guards as tables: each row a pattern (its HIR from
// the translator), the literal or byte asked about and the answer. The
// suffix removal is checked against the HIR of the pattern it should leave.
// A deeply nested pattern runs every analysis with a bounded call depth.
#include "regex/meta/reverse_guards.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

namespace hir = syntax::hir;

// The HIR of `pattern`, with byte classes beyond ASCII allowed.
hir::Hir hir_of(std::string_view pattern) {
  std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  EXPECT_TRUE(text) << pattern;
  auto parsed = syntax::ast::Parser().parse(*text);
  EXPECT_TRUE(parsed.ok()) << pattern;
  syntax::hir::Translator translator;
  translator.utf8 = false;
  auto translated = translator.translate(pattern, parsed.value());
  EXPECT_TRUE(translated.ok()) << pattern;
  return std::move(translated).value();
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<hir::ExtractedLiteral> literals_of(const std::vector<std::string>& texts) {
  std::vector<hir::ExtractedLiteral> out;
  for (const std::string& t : texts) out.push_back(hir::ExtractedLiteral::inexact_of({t.begin(), t.end()}));
  return out;
}

// The class of a pattern that translates to a single class.
hir::Class class_of(std::string_view pattern) {
  const hir::Hir h = hir_of(pattern);
  const hir::Class* cls = h.get<hir::Class>();
  EXPECT_NE(cls, nullptr) << pattern << " is not a class";
  return cls ? *cls : hir::Class(hir::ClassBytes());
}

TEST(ReverseGuards, MayContainByte) {
  struct Case {
    const char* pattern;
    std::uint8_t byte;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"[a-zA-Z]", 0xE9, true},  // any non-ASCII byte may occur in a Unicode class
      {"[a-zA-Z]", '!', false},
      {"x*", 'x', true},  // bounds not consulted
      {"(?-u:[a-z])", 0xE9, false},
      {"(?-u:[\\x80-\\xff])", 0xE9, true},
      {"\\b", 'a', false},
      {"", 'a', false},
      {"abc", 'b', true},
      {"abcdefghijklmnopqrstuvwxyz", 'y', true},  // long literal: the byte search
      {"abcdefghijklmnopqrstuvwxyz", '0', false},
      {"(foo)|[0-9]+", '7', true},
      {"(foo)|[0-9]+", 'x', false},
      {"(?:a|b)c", 'c', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hir_may_contain_byte(hir_of(c.pattern), c.byte), c.expected)
        << "pattern " << c.pattern << ", byte 0x" << std::hex << int(c.byte);
  }
}

TEST(ReverseGuards, ClassAvoidsLiteral) {
  struct Case {
    const char* cls;
    std::string literal;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"[a-z]", "ABC", true},
      {"[a-z]", "ABc", false},
      {"[a-z]", "", true},
      {"[a-z]", "\xC3\xA9", true},       // é is outside a-z
      {"[\\x{E0}-\\x{FF}]", "x\xC3\xA9", false},
      {"[a-z]", "AB\xFF", false},        // not UTF-8: a Unicode class cannot tell
      {"(?-u:[\\x80-\\xfe])", "AB\xFF", true},
      {"(?-u:[\\x80-\\xff])", "AB\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(class_avoids_literal(class_of(c.cls), bytes_of(c.literal)), c.expected)
        << "class " << c.cls << ", literal " << c.literal;
  }
}

TEST(ReverseGuards, HirAvoidsClass) {
  struct Case {
    const char* pattern;
    const char* cls;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"(?-u:[a-z])", "[0-9]", false},  // a byte class against a Unicode class
      {"[a-z]", "[0-9]", true},
      {"[a-z]", "[x-z0-9]", false},
      {"abc", "[0-9]", true},
      {"ab9", "[0-9]", false},
      {"\\b(?:foo|[a-f]+)*$", "[0-9]", true},
      {"(foo|[a-f]+5)", "[0-9]", false},
      {"", "[0-9]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hir_avoids_class(hir_of(c.pattern), class_of(c.cls)), c.expected)
        << "pattern " << c.pattern << ", class " << c.cls;
  }
}

TEST(ReverseGuards, ConcatEdgeClassIsIsolated) {
  struct Case {
    const char* pattern;
    std::vector<std::string> literals;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"\\w+\\s+", {"abc"}, true},     // the whitespace edge avoids both
      {"\\w+\\s*", {"abc"}, false},    // \s* is no edge class; \w+ shares with abc
      {"\\w+\\s*", {"123 "}, false},   // \w+ shares with 123
      {"\\w+\\s*", {"..."}, true},     // the last edge fails, the first holds
      {"[0-9]+[a-z]+", {"XY"}, true},
      {"[0-9]+[a-z]+", {"xy"}, true},  // the last edge fails, the first holds
      {"[0-9]+[a-z]+", {"xy", "1"}, false},
      {"([0-9]+)\\b[a-z]+\\b", {"XY"}, true},  // zero-width items pass
      {"[0-9]+", {"XY"}, false},       // not a concatenation
      {"\\b^", {"XY"}, false},         // every item zero-width
      {"a[0-9]+", {"XY"}, true},
      {"a[0-9]+", {"X1"}, false},
  };
  for (const Case& c : cases) {
    const std::vector<hir::ExtractedLiteral> literals = literals_of(c.literals);
    EXPECT_EQ(concat_edge_class_is_isolated(hir_of(c.pattern), literals), c.expected)
        << "pattern " << c.pattern << ", first literal " << c.literals.front();
  }
}

TEST(ReverseGuards, ConcatItemIsIsolatedClassPicksItsItem) {
  const hir::Hir h = hir_of("[0-9]+x[a-z]{2}");
  const hir::Concat* concat = h.get<hir::Concat>();
  ASSERT_NE(concat, nullptr);
  const std::vector<hir::ExtractedLiteral> literals = literals_of({"Q"});
  EXPECT_TRUE(concat_item_is_isolated_class(concat->subs, 0, literals));
  EXPECT_FALSE(concat_item_is_isolated_class(concat->subs, 1, literals));  // a literal, no class
  EXPECT_FALSE(concat_item_is_isolated_class(concat->subs, 2, literals));  // x is a letter
}

TEST(ReverseGuards, WithoutSuffix) {
  struct Case {
    const char* pattern;
    std::string suffix;
    std::size_t n;
    const char* expected;  // the remaining pattern, or null when absent
    std::size_t remaining;
  };
  const std::vector<Case> cases = {
      {"[a-z]+ing", "ing", 3, "[a-z]+", 0},
      {"ab\\b", "b", 1, nullptr, 0},  // a Look cannot be shortened
      {"b{3}", "bb", 2, "b", 0},      // reduced to once: the literal itself
      {"b*", "b", 1, nullptr, 0},
      {"b+", "b", 1, "b*", 0},
      {"(\\d+)(ing)", "ing", 3, "(\\d+)", 0},  // untouched items keep their groups
      {"ab", "xab", 3, "", 1},  // the literal used up, one byte left
      {"abc", "bc", 2, "a", 0},
      {"abc", "bd", 2, nullptr, 0},
      {"(?:ab){2,}", "bab", 3, "(?:ab)*a", 0},
      {"(?:ab){2,5}", "bab", 3, "(?:ab){0,3}a", 0},
      {"x(?:ab){1,3}", "bab", 3, nullptr, 0},  // only one iteration to peel
      {"\\d+(?:in|g)", "ing", 3, nullptr, 0},  // an alternation cannot be shortened
      {"[a-z]", "a", 1, nullptr, 0},
      {"\\d+ing", "gx", 1, "\\d+in", 0},  // the last of the first n bytes
      {"\\d+ing", "ng", 1, nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto got = hir_without_suffix(hir_of(c.pattern), bytes_of(c.suffix), c.n);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got) << "pattern " << c.pattern << " less " << c.suffix << ": expected absent, got "
                        << hir::debug(got->first);
      continue;
    }
    ASSERT_TRUE(got) << "pattern " << c.pattern << " less " << c.suffix << ": expected " << c.expected;
    const hir::Hir expected = hir_of(c.expected);
    EXPECT_EQ(got->first, expected) << "pattern " << c.pattern << " less " << c.suffix << ": expected "
                                    << hir::debug(expected) << ", got " << hir::debug(got->first);
    EXPECT_EQ(got->second, c.remaining) << "pattern " << c.pattern << " less " << c.suffix;
  }
}

TEST(ReverseGuards, ReverseSuffixGuard) {
  struct Case {
    std::vector<std::string> patterns;
    std::string suffix;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"[a-zA-Z]+ing"}, "ing", false},  // every byte of ing may occur before it
      {{"\\d+ing"}, "ing", true},        // i cannot occur in \d+
      {{"\\d+ing", "\\d+ing"}, "ing", false},
      {{"\\d+ing"}, "", false},
      {{"[a-z]{3}ing"}, "ing", true},   // a fixed length
      {{"\\w+\\s+ing"}, "ing", true},   // an isolated edge class
      {{"[a-z]+\\d*ing"}, "ing", false},
      {{"\\d+(?:ing|ed)"}, "ing", false},  // the suffix cannot be removed
      {{"\\d+ing"}, "xing", false},     // nor all of it
  };
  for (const Case& c : cases) {
    std::vector<hir::Hir> hirs;
    for (const std::string& p : c.patterns) hirs.push_back(hir_of(p));
    std::vector<const hir::Hir*> ptrs;
    for (const hir::Hir& h : hirs) ptrs.push_back(&h);
    EXPECT_EQ(reverse_suffix_guard(ptrs, bytes_of(c.suffix)), c.expected)
        << "pattern " << c.patterns.front() << " (" << c.patterns.size() << " patterns), suffix " << c.suffix;
  }
}

TEST(ReverseGuards, ReverseInnerGuard) {
  struct Case {
    const char* prefix;
    std::vector<std::string> literals;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"[a-z]+", {"XY", "ZW"}, false},  // the byte test takes a single literal only
      {"[a-z]+", {"XY"}, true},
      {"[a-z]+", {"xy"}, false},
      {"[a-z]+", {}, false},
      {"[a-z]+", {"XY", ""}, false},
      {"[a-z]{3}", {"ab", "cd"}, true},  // a fixed length
      {"\\w+\\s+", {"foo", "bar"}, true},
      {"\\w+\\s+", {"foo", " bar"}, false},
  };
  for (const Case& c : cases) {
    const std::vector<hir::ExtractedLiteral> literals = literals_of(c.literals);
    EXPECT_EQ(reverse_inner_guard(hir_of(c.prefix), literals), c.expected)
        << "prefix " << c.prefix << ", " << c.literals.size() << " literals";
  }
}

// Nested captures around concatenations, `depth` levels deep: ((((xa)a)a)a).
hir::Hir deep_captures(std::size_t depth) {
  hir::Hir h = hir::Hir::literal("x");
  for (std::size_t i = 0; i < depth; ++i) {
    std::vector<hir::Hir> items;
    items.push_back(hir::Hir::capture(hir::Capture(static_cast<std::uint32_t>(i + 1), std::nullopt, std::move(h))));
    items.push_back(hir::Hir::class_(hir::ClassUnicode({{'a', 'b'}})));
    h = hir::Hir::concat(std::move(items));
  }
  return h;
}

TEST(ReverseGuards, DeepPatternsRunWithABoundedCallDepth) {
  const std::size_t depth = 50000;
  const hir::Hir h = deep_captures(depth);
  EXPECT_TRUE(hir_may_contain_byte(h, 'x'));
  EXPECT_FALSE(hir_may_contain_byte(h, 'y'));
  EXPECT_TRUE(hir_avoids_class(h, class_of("[0-9]")));
  EXPECT_TRUE(reverse_inner_guard(h, literals_of({"Z"})));
  // A class cannot be shortened; a deep chain of captured concatenations
  // can, one level at a time (its result, a literal as long as the chain is
  // deep, grows with each level: a shallower chain keeps this quick).
  EXPECT_FALSE(hir_without_suffix(h, bytes_of("a"), 1));
  hir::Hir chain = hir::Hir::literal("y");
  for (std::size_t i = 0; i < depth / 10; ++i) {
    std::vector<hir::Hir> items;
    items.push_back(hir::Hir::literal("q"));
    items.push_back(hir::Hir::capture(hir::Capture(static_cast<std::uint32_t>(i + 1), std::nullopt, std::move(chain))));
    chain = hir::Hir::concat(std::move(items));
  }
  const auto removed = hir_without_suffix(chain, bytes_of("qy"), 2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->second, 0u);
  EXPECT_EQ(removed->first, hir::Hir::literal(std::string(depth / 10 - 1, 'q')));
}

}  // namespace
}  // namespace zk::regex::meta
