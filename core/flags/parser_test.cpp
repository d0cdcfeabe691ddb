// The flag parser over argument lists: each failure checked as its whole
// displayed chain, special flags anywhere, "--", aliases and negations shown
// as typed, the lookup list and map, and the suggestion arithmetic. The
// suggestions for every mistyped name are checked against an independent
// computation in flags_oracle_test.

#include "core/flags/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/flags/flag_table.h"

namespace zk::core::flags {
namespace {

// The brackets keep argument boundaries and empty arguments visible in a failure message: {"-d",
// ""} prints as <-d><>.
std::string shown(const std::vector<OsString>& args) {
  std::string out;
  for (const OsString& arg : args) out += "<" + arg + ">";
  return out;
}

TEST(FlagParser, FailuresAsWholeChains) {
  struct Row {
    std::vector<OsString> args;
    std::string chain;
  };
  // The prefix tells which step failed: "invalid CLI arguments" comes from the tokenizer, "missing
  // value" from fetching a value, "error parsing flag" from the apply step. For "--maxcount", with
  // 6 trigrams, "count" shares 3 and scores 3/6, while "max-count" shares 4 of its 7 and scores
  // 4/9, so both pass 0.4. "--=" has an empty name and gets no suggestion. In "-ny" the n is
  // accepted before the y is refused, and a raw FF byte is shown as the replacement character.
  const Row rows[] = {
      {{"--colour"}, "unrecognized flag --colour\n\nsimilar flags that are available: --color"},
      {{"--maxcount"}, "unrecognized flag --maxcount\n\nsimilar flags that are available: --count, --max-count"},
      {{"--hidde"}, "unrecognized flag --hidde\n\nsimilar flags that are available: --hidden, --no-hidden"},
      {{"--zzzzzz"}, "unrecognized flag --zzzzzz"},
      {{"--="}, "unrecognized flag --"},
      {{"-\xC3\xA9"}, "unrecognized flag -\xC3\xA9"},
      {{"-y"}, "unrecognized flag -y"},
      {{"-ny"}, "unrecognized flag -y"},
      {{"-\xFF"}, "unrecognized flag -\xEF\xBF\xBD"},
      {{"--max-count"}, "missing value for flag --max-count: missing argument for option '--max-count'"},
      {{"-m"}, "missing value for flag -m: missing argument for option '-m'"},
      {{"-nm"}, "missing value for flag -m: missing argument for option '-m'"},
      {{"--no-messages=x"}, "invalid CLI arguments: unexpected argument for option '--no-messages': \"x\""},
      {{"-n=1"}, "invalid CLI arguments: unexpected argument for option '-n': \"1\""},
      {{"--no-context-separator=x"},
       "invalid CLI arguments: unexpected argument for option '--no-context-separator': \"x\""},
      {{"--passthrough=x"}, "invalid CLI arguments: unexpected argument for option '--passthrough': \"x\""},
      {{"--max-count", "x"}, "error parsing flag --max-count: value is not a valid number: invalid digit found in string"},
      {{"--maxdepth", "x"}, "error parsing flag --maxdepth: value is not a valid number: invalid digit found in string"},
      {{"-d", ""}, "error parsing flag -d: value is not a valid number: cannot parse integer from empty string"},
      {{"--max-depth=1x"}, "error parsing flag --max-depth: value is not a valid number: invalid digit found in string"},
      {{"-uuuu"}, "error parsing flag -u: flag can only be repeated up to 3 times"},
      {{"--unrestricted", "-uu", "--unrestricted"}, "error parsing flag --unrestricted: flag can only be repeated up to 3 times"},
      {{"--max-filesize", "1T"},
       "error parsing flag --max-filesize: invalid size: invalid format for size '1T', which should be a non-empty "
       "sequence of digits followed by an optional 'K', 'M' or 'G' suffix"},
      {{"-h", "--bogus"}, "unrecognized flag --bogus"},
      {{"-e", "\xFF"}, "error parsing flag -e: value is not valid UTF-8"},
  };
  for (const Row& row : rows) {
    // Each row needs a fresh record, since a repeat count such as that of -u would otherwise carry
    // over into the next row.
    LowLevelArgs args;
    auto parsed = FlagParser::get().parse(row.args, args);
    // ASSERT and not EXPECT, because the next line reads the error, which is there only after a
    // failure.
    ASSERT_FALSE(parsed.ok()) << "expected a failure for " << shown(row.args);
    EXPECT_EQ(parsed.error().display(), row.chain) << "for " << shown(row.args);
  }
}

TEST(FlagParser, SpecialModes) {
  struct Row {
    std::vector<OsString> args;
    std::optional<SpecialMode> special;
  };
  // The last mode given wins, also inside one cluster: "-hV" ends as VersionShort.
  // "--pcre2-version" has no branch of its own in parse, so it sets the mode through the flag's
  // apply step and follows the same rule. "--h" and "--V" differ from the "help" and "version"
  // texts that parse compares, so they go through the map and are expected to succeed with no mode
  // set. After "--" even "-h" is only a positional argument.
  const Row rows[] = {
      {{"-h"}, SpecialMode::HelpShort},
      {{"--help"}, SpecialMode::HelpLong},
      {{"-V"}, SpecialMode::VersionShort},
      {{"--version"}, SpecialMode::VersionLong},
      {{"--pcre2-version"}, SpecialMode::VersionPCRE2},
      {{"--pcre2-version", "-h"}, SpecialMode::HelpShort},
      {{"-h", "--pcre2-version"}, SpecialMode::VersionPCRE2},
      {{"-nh", "pattern"}, SpecialMode::HelpShort},
      {{"-hV"}, SpecialMode::VersionShort},
      {{"-Vn"}, SpecialMode::VersionShort},
      {{"--", "-h"}, std::nullopt},
      {{"--h"}, std::nullopt},
      {{"--V"}, std::nullopt},
      {{"-H"}, std::nullopt},
      {{"-v"}, std::nullopt},
  };
  for (const Row& row : rows) {
    LowLevelArgs args;
    auto parsed = FlagParser::get().parse(row.args, args);
    ASSERT_TRUE(parsed.ok()) << shown(row.args) << ": " << parsed.error().display();
    EXPECT_EQ(args.special, row.special) << "for " << shown(row.args);
  }
}

// A failed parse undoes nothing: the mode set by "-h" survives the bad number after it, while a
// "-h" that follows the failing argument is never reached.
TEST(FlagParser, SpecialModesAreKeptBeforeAFailureAndNotAfterIt) {
  LowLevelArgs before;
  EXPECT_FALSE(FlagParser::get().parse(std::vector<OsString>{"-h", "--max-count", "x"}, before).ok());
  EXPECT_EQ(before.special, SpecialMode::HelpShort);
  LowLevelArgs after;
  EXPECT_FALSE(FlagParser::get().parse(std::vector<OsString>{"--bogus", "-h"}, after).ok());
  EXPECT_FALSE(after.special.has_value());
}

TEST(FlagParser, ValuesPositionalsAndNegations) {
  LowLevelArgs args;
  // "-e" takes the next argument as its value even though it starts with a dash, so "-x" becomes a
  // pattern. The negated separator flag takes none, which leaves "path" positional. "--" itself is
  // dropped, and what follows it is kept as given, flags included.
  const std::vector<OsString> list = {"-nh",       "pattern", "-e",    "-x",      "--no-context-separator", "path",
                                      "--",        "-n",      "--foo", "-"};
  auto parsed = FlagParser::get().parse(list, args);
  ASSERT_TRUE(parsed.ok()) << parsed.error().display();
  EXPECT_EQ(args.line_number, true);
  EXPECT_EQ(args.special, SpecialMode::HelpShort);
  EXPECT_EQ(args.patterns, (std::vector<PatternSource>{{PatternSource::Kind::Regexp, "-x"}}));
  EXPECT_FALSE(args.context_separator.has_value());
  EXPECT_EQ(args.positional, (std::vector<OsString>{"pattern", "path", "-n", "--foo", "-"}));
  EXPECT_FALSE(args.boundary.has_value());
}

TEST(FlagParser, ASingleLetterLongNameFindsTheShortFlag) {
  LowLevelArgs args;
  // The value may come as the next argument or after "=", just as with full long names.
  ASSERT_TRUE(FlagParser::get().parse(std::vector<OsString>{"--n", "--m", "3", "--A=2"}, args).ok());
  EXPECT_EQ(args.line_number, true);
  EXPECT_EQ(args.max_count, 3u);
  EXPECT_EQ(args.context.limits.after, 2u);
}

TEST(FlagParser, LookupListInTableOrder) {
  const FlagParser& parser = FlagParser::get();
  const auto position = parser.find("max-depth");
  // The lines below step from this position to its neighbours, so a missing name has to end the
  // test before it is dereferenced.
  ASSERT_TRUE(position.has_value());
  // An entry's neighbours follow the order in which build adds names: long name, aliases, letter,
  // negation. "max-depth" has an alias, so its letter comes two places later; "byte-offset" has
  // none, so its letter is next and its negation second.
  EXPECT_EQ(parser.entry(*position + 1).name, "maxdepth");
  EXPECT_EQ(parser.entry(*position + 1).kind, FlagNameKind::Alias);
  EXPECT_EQ(parser.entry(*position + 2).name, "d");
  EXPECT_TRUE(parser.entry(*position + 2).is_short);
  const auto byte_offset = parser.find("byte-offset");
  ASSERT_TRUE(byte_offset.has_value());
  EXPECT_EQ(parser.entry(*byte_offset + 1).name, "b");
  EXPECT_EQ(parser.entry(*byte_offset + 2).name, "no-byte-offset");
  EXPECT_EQ(parser.entry(*byte_offset + 2).kind, FlagNameKind::Negated);
  EXPECT_EQ(parser.entries().front().name, "regexp");
  EXPECT_EQ(parser.entries().back().name, "no-sort-files");
  // 104 long names, 2 aliases, 41 letters, 42 negations.
  EXPECT_EQ(parser.entries().size(), 104u + 2 + 41 + 42);
  EXPECT_FALSE(parser.find("help-me").has_value());
  // The dashes follow the entry that was found, not the flag: "d" and "maxdepth" both belong to
  // --max-depth, yet each is shown as it was typed.
  EXPECT_EQ(display_flag_name(parser.entry(*parser.find("d"))), "-d");
  EXPECT_EQ(display_flag_name(parser.entry(*parser.find("maxdepth"))), "--maxdepth");
  EXPECT_EQ(display_flag_name(parser.entry(*parser.find("ignore"))), "--ignore");
}

TEST(FlagParser, MovesButNeverCopies) {
  static_assert(!std::is_copy_constructible_v<FlagParser> && !std::is_copy_assignable_v<FlagParser>,
                "a copy's keys would view the original's names");
  FlagParser built = FlagParser::build(flag_table());
  const FlagParser moved = std::move(built);
  // The keys are views into strings held by the list, so this lookup works only if the move left
  // those strings where they were. A short name matters here, because common string
  // implementations store it inside the string object itself.
  const auto position = moved.find("maxdepth");
  ASSERT_TRUE(position.has_value());
  // Entries point at the table's own flags, so the address is compared and not only the name.
  EXPECT_EQ(moved.entry(*position).flag, &flag_table()[49]);
}

TEST(FlagParser, FindFlag) {
  EXPECT_EQ(FlagParser::find_flag("maxdepth"), &flag_table()[49]);
  EXPECT_EQ(FlagParser::find_flag("no-ignore-vcs"), &flag_table()[62]);
  // A flag's long name and its negation lead to the same flag; find_flag does not tell the caller
  // which of the two matched.
  EXPECT_EQ(FlagParser::find_flag("ignore-vcs"), &flag_table()[62]);
  EXPECT_EQ(FlagParser::find_flag("nonesuch"), nullptr);
}

// Fills the apply slot of the made-up flags below; build only reads names and never calls it.
ApplyResult apply_nothing(FlagValue, LowLevelArgs&) { return {}; }

TEST(FlagParserDeathTest, ANameGivenTwiceStopsTheBuild) {
  static constexpr std::string_view kAlias[] = {"second"};
  const Flag flags[] = {
      Flag({"One", "first", 'a', {}, {}, {}, HelpCategory::Input, {}, CompletionKind::Other, apply_nothing}),
      Flag({"Two", "other", '\0', kAlias, "first", {}, HelpCategory::Input, {}, CompletionKind::Other,
            apply_nothing}),
  };
  // The second flag's negation repeats the first flag's long name, so names of different kinds
  // clash too. The statement runs in a child process, so stopping the program does not end the
  // test run.
  EXPECT_DEATH(FlagParser::build(flags), "internal error: the flag table names \"first\" twice");
  const Flag letters[] = {
      Flag({"One", "one", 'a', {}, {}, {}, HelpCategory::Input, {}, CompletionKind::Other, apply_nothing}),
      Flag({"Two", "a", '\0', {}, {}, {}, HelpCategory::Input, {}, CompletionKind::Other, apply_nothing}),
  };
  // Here a long name of one byte meets the other flag's short letter, which is a clash because
  // both are keys of one map.
  EXPECT_DEATH(FlagParser::build(letters), "internal error: the flag table names \"a\" twice");
}

// Names under 3 bytes are filled up with "!", so even the empty name gives one element. "aaaa" has
// two equal windows, which collapse into one.
TEST(Suggestions, Trigrams) {
  EXPECT_EQ(flag_name_trigrams(""), (std::vector<std::string>{"!!!"}));
  EXPECT_EQ(flag_name_trigrams("ab"), (std::vector<std::string>{"ab!"}));
  EXPECT_EQ(flag_name_trigrams("abc"), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(flag_name_trigrams("aaaa"), (std::vector<std::string>{"aaa"}));
  EXPECT_EQ(flag_name_trigrams("color"), (std::vector<std::string>{"col", "lor", "olo"}));
  // The literals are split because a hex escape takes in every hex digit that follows, and a and b
  // are hex digits. The result is in unsigned byte order: 0x61 sorts before 0xFF although the FF
  // window comes first in the name.
  EXPECT_EQ(flag_name_trigrams("\xFF" "ab" "\x01"), (std::vector<std::string>{"ab\x01", "\xFF" "ab"}));
}

TEST(Suggestions, JaccardIndexAtTheThreshold) {
  // Exact comparison of doubles holds here because 2.0 / 5.0 rounds to the same value as the
  // literal 0.4.
  EXPECT_EQ(jaccard_index(flag_name_trigrams("colour"), flag_name_trigrams("color")), 0.4);
  // "colors" adds the piece "ors", so 2 shared pieces stand against 4 + 4 - 2 = 6. That is about
  // 0.33 and below the limit, which is why the suggestion below names only --color.
  EXPECT_EQ(jaccard_index(flag_name_trigrams("colour"), flag_name_trigrams("colors")), 2.0 / 6.0);
  EXPECT_EQ(jaccard_index(flag_name_trigrams("x"), flag_name_trigrams("x")), 1.0);
  EXPECT_EQ(suggest_similar_flags("colour"), "similar flags that are available: --color");
  EXPECT_EQ(suggest_similar_flags("qqqqq"), std::nullopt);
}

}  // namespace
}  // namespace zk::core::flags
