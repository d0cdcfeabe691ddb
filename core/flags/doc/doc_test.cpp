// The documentation renderers against the rules of their texts: every
// built-in description through both renderers without an internal error,
// the markup invariants of the descriptions, the flag-reference expansion,
// the roff-to-text conversion and the wrapper on small cases, the exact
// forms of help entries, version and manual page where they are fixed, and
// the internal errors that guard the built-in texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/flags/doc/help.h"
#include "core/flags/doc/man.h"
#include "core/flags/doc/references.h"
#include "core/flags/doc/roff.h"
#include "core/flags/doc/text.h"
#include "core/flags/doc/version.h"
#include "core/flags/doc/wrap.h"
#include "core/flags/flag_table.h"
#include "platform/cpu_features.h"

namespace zk::core::flags::doc {
namespace {

using testing::HasSubstr;

// Matches the long name only, so an alias or a negation is a miss. A miss records a test failure
// but still returns the first table entry, because callers need a reference; later failures in the
// same test may then describe the wrong flag.
const Flag &flag_named(std::string_view long_name) {
  for (const Flag &flag : flag_table()) {
    if (flag.long_form() == long_name) return flag;
  }
  ADD_FAILURE() << "no flag " << long_name;
  return flag_table()[0];
}

// The renderer appends to its argument, so each call starts from an empty string and returns one
// entry alone, with no section around it.
std::string long_help_entry(std::string_view long_name) {
  std::string out;
  render_flag_long_help(flag_named(long_name), out);
  return out;
}

std::string man_entry(std::string_view long_name) {
  std::string out;
  render_flag_man_entry(flag_named(long_name), out);
  return out;
}

// Expands references as "<name>" and "<!name>", to see what the expansion
// hands to its render operation.
std::string expand_marked(std::string_view text) {
  // The first pass must leave "\flag-negate{" alone, as its tag has to be followed directly by
  // "{". For example "\flag{a}\flag-negate{b}\flag{c}" becomes "<a>\flag-negate{b}<c>" here, and
  // the second pass turns that into "<a><!b><c>".
  std::string out = expand_flag_references(
      text, "flag", [](std::string_view name, std::string &rendered) { rendered += "<" + std::string(name) + ">"; });
  return expand_flag_references(out, "flag-negate", [](std::string_view name, std::string &rendered) {
    rendered += "<!" + std::string(name) + ">";
  });
}

// The " spaced " row shows that the name reaches the render operation untrimmed, and the
// "\flagx{a}" row that a longer word starting with the tag is not a reference.
TEST(ExpandFlagReferences, Cases) {
  struct Case {
    const char *text;
    const char *want;
  } cases[] = {
      {"no markup at all", "no markup at all"},
      {"a \\fBbold\\fP word", "a \\fBbold\\fP word"},
      {"\\flag{after-context} and \\flag{before-context}", "<after-context> and <before-context>"},
      {"x\\flag{ spaced }y", "x< spaced >y"},
      {"\\flag-negate{encoding}.", "<!encoding>."},
      {"\\flag{a}\\flag-negate{b}\\flag{c}", "<a><!b><c>"},
      {"\\flagx{a}", "\\flagx{a}"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(expand_marked(c.text), c.want) << "for " << c.text;
}

// Compares addresses, not contents: the result must be the table's own entry. A negated name used
// with the plain "flag" tag resolves too, to the flag it negates.
TEST(ExpandFlagReferences, AliasResolvesToItsFlag) {
  EXPECT_EQ(&resolve_reference("maxdepth", "flag", "--help"), &flag_named("max-depth"));
  EXPECT_EQ(&resolve_reference("no-binary", "flag", "--help"), &flag_named("binary"));
}

// These errors end the process, so each one needs a death test. The last argument of
// resolve_reference appears in the message and tells which renderer met the bad reference; "count"
// serves as a flag that exists but has no negation.
TEST(ExpandFlagReferencesDeathTest, InternalErrors) {
  auto ignore = [](std::string_view, std::string &) {};
  EXPECT_DEATH(expand_flag_references("a \\flag{open", "flag", ignore), HasSubstr("found \\flag{ without closing }"));
  EXPECT_DEATH(expand_flag_references("\\flag-negate{x", "flag-negate", ignore),
               HasSubstr("found \\flag-negate{ without closing }"));
  EXPECT_DEATH(resolve_reference("nope", "flag", "--help"),
               HasSubstr("found unrecognized \\flag{nope} in --help docs"));
  EXPECT_DEATH(resolve_reference("nope", "flag-negate", "roff"),
               HasSubstr("found unrecognized \\flag-negate{nope} in roff docs"));
  EXPECT_DEATH(resolve_reference("count", "flag-negate", "--help"),
               HasSubstr("found \\flag-negate{count} in --help docs but count "
                         "does not have a negation"));
  EXPECT_DEATH(resolve_reference("count", "flag-negate", "roff"),
               HasSubstr("found \\flag-negate{count} in roff docs but count "
                         "does not have a negation"));
}

// Spacing requests in a row collapse into one empty line, and ".EX" and ".EE" vanish without
// adding any. A line that is bold as a whole gains a colon, while bold inside a line only loses
// its markup. The arguments of ".BI" are joined without spaces but keep their quotes. In the "\fI
// x" row an escaped backslash yields one backslash before the letter n, not a newline.
TEST(RoffToPlainText, Cases) {
  struct Case {
    const char *roff;
    const char *want;
  } cases[] = {
      {"\nplain\ntext\n", "plain\ntext"},
      {"one\n.sp\ntwo", "one\n\ntwo"},
      {"one\n.PP\ntwo", "one\n\ntwo"},
      {"a\n.sp\n.sp\n.PP\nb", "a\n\nb"},
      {"a\n.TP 12\n\\fBnone\\fP\nNo sorting.", "a\n\nnone:\nNo sorting."},
      {"a\n.IP \\(bu 3n\nitem", "a\n•\nitem"},
      {"a\n.IP \\fBnever\\fP 10n\nbody", "a\nnever:\nbody"},
      {"a\n.IP 1. 3n\nbody", "a\n1.\nbody"},
      {".BI \"\\-g \" \"'a{b,c}'\"", "\"-g\"\"'a{b,c}'\""},
      {".IB  x   y", "xy"},
      {"a\n.EX\n    zk foo\n.EE\nb", "a\n    zk foo\nb"},
      {"a\n.\nb", "a\nb"},
      {"mid \\fBbold\\fP text\n\\fBlabel\\fP", "mid bold text\nlabel:"},
      {"\\fI x \\fP\\- \\\\n", " x - \\n"},
      {"crlf\r\nline\r\n", "crlf\nline"},
  };
  for (const Case &c : cases) EXPECT_EQ(roff_to_plain_text(c.roff), c.want) << "for " << c.roff;
}

// An empty line inside the text is an error, although one at either end is accepted by the cases
// above. ".IP" with only a space after it has no first argument to use as a label.
TEST(RoffToPlainTextDeathTest, InternalErrors) {
  EXPECT_DEATH(roff_to_plain_text("a\n\nb"), HasSubstr("roff should have no empty lines"));
  EXPECT_DEATH(roff_to_plain_text("a\n.IP \nb"), HasSubstr("first argument to .IP"));
}

// Width counts characters, not bytes: each bullet takes three bytes, so counting bytes would cut
// "••" at width 4, whereas "•• ab" is five columns and breaks at its space. A word longer than the
// width is cut into full pieces, 12 letters at width 5 giving 5, 5 and 2. Runs of spaces inside a
// line stay, and trailing ones go.
TEST(WrapParagraph, Cases) {
  struct Case {
    const char *paragraph;
    std::size_t width;
    const char *want;
  } cases[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"aaa bbb ccc ddd", 7, "aaa bbb\nccc ddd"},
      {"abcdefghijkl", 5, "abcde\nfghij\nkl"},
      {"- item text here", 9, "- item\ntext here"},
      {"•• ab", 4, "••\nab"},
      {"word   spaced", 20, "word   spaced"},
      {"trailing   ", 20, "trailing"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(wrap_paragraph(c.paragraph, c.width), c.want) << "for \"" << c.paragraph << "\" at " << c.width;
  }
}

// The markup invariants over every built-in description, and both
// renderers over all of them (an internal error would end the test).
TEST(Descriptions, Invariants) {
  for (const Flag &flag : flag_table()) {
    const std::string name(flag.long_form());
    // Trimmed in the same way as the long help does before rendering, so newlines around the
    // description do not count as empty lines.
    std::string_view text = trim_ascii_whitespace(flag.long_description());
    const std::vector<std::string_view> lines = split_lines(text);
    bool in_example = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      EXPECT_FALSE(line.empty()) << name << ": empty line " << i;
      if (line.starts_with(".EX")) {
        in_example = true;
        // The converter drops ".EX" without leaving an empty line, so the ".sp" is what makes the
        // example a paragraph of its own. Without it, prose and example would share a paragraph
        // and be wrapped together.
        EXPECT_TRUE(i > 0 && lines[i - 1] == ".sp") << name << ": example not after .sp";
        continue;
      }
      if (line.starts_with(".EE")) {
        in_example = false;
        EXPECT_TRUE(i + 1 == lines.size() || lines[i + 1] == ".sp") << name << ": example not followed by .sp";
        continue;
      }
      if (in_example) {
        // The long help recognizes an example by its four leading spaces; a line without them
        // would make it rewrap the whole paragraph. The size test also demands some text after
        // those spaces.
        EXPECT_TRUE(line.starts_with("    ") && line.size() > 4) << name << ": example line " << line;
        // Examples are never wrapped, so their width has to be limited here. The help adds eight
        // more spaces, which puts the longest permitted line at 8 + 4 + 59 = 71 bytes.
        EXPECT_LE(line.size(), 4 + 59u) << name << ": example wider than the help: " << line;
        continue;
      }
      if (line.starts_with('.')) {
        const bool known = line == ".sp" || line == ".PP" || line.starts_with(".TP") || line.starts_with(".IP ") ||
                           line.starts_with(".BI ") || line.starts_with(".IB ");
        EXPECT_TRUE(known) << name << ": request " << line;
        if (line.starts_with(".IP ")) {
          // Splitting at spaces must give the request, a label and an indent, as in ".IP \(bu 3n".
          EXPECT_GE(split_lines(replace_all(line, " ", "\n")).size(), 3u) << line;
        }
        continue;
      }
      // Roff takes a leading apostrophe as a control character, just like a dot, so such a line
      // would be lost from the manual page.
      EXPECT_FALSE(line.starts_with('\'')) << name << ": line starts a roff request: " << line;
      // A wholly bold line is a definition label; it may stand only directly
      // after ".TP". References render bold, so they count as bold here.
      const bool opens_bold = line.starts_with("\\fB") || line.starts_with("\\flag");
      const bool closes_bold = line.ends_with("\\fP") || line.ends_with("}");
      // Only the two ends of the line are examined, so prose such as "\flag{a} and \flag{b}" is
      // caught as well and has to be broken elsewhere.
      if (opens_bold && closes_bold) {
        EXPECT_TRUE(i > 0 && lines[i - 1].starts_with(".TP")) << name << ": label line outside .TP: " << line;
      }
    }
    EXPECT_FALSE(in_example) << name << ": .EX without .EE";
    const bool negates = text.find("\\flag-negate{") != std::string_view::npos;
    // Exactly these two descriptions may refer to a negation; using "\flag-negate{" in another one
    // means extending this list.
    EXPECT_EQ(negates, name == "context-separator" || name == "encoding") << name;

    std::string help;
    render_flag_long_help(flag, help);
    // The help is plain text, so no font change, escaped dash, special character or reference may
    // survive. The manual page is roff and keeps the first three, which is why only references are
    // searched for there.
    for (const char *markup : {"\\f", "\\-", "\\(", "\\flag"}) {
      EXPECT_EQ(help.find(markup), std::string::npos) << name << ": markup left in the help: " << help;
    }
    std::string roff;
    render_flag_man_entry(flag, roff);
    EXPECT_EQ(roff.find("\\flag"), std::string::npos) << name;
  }
}

TEST(LongHelp, EntryOfAfterContext) {
  // The description is rewrapped and indented by eight. The entry ends without a newline, since
  // whoever joins entries supplies the separator.
  EXPECT_EQ(long_help_entry("after-context"),
            "    -A NUM, --after-context=NUM\n"
            "        Show NUM lines after each match.\n"
            "\n"
            "        This overrides the --passthru flag and partially overrides the\n"
            "        -C/--context flag.");
}

// The long help prints placeholders in full, and repeats them after the short letter and after the
// long name. A short letter need not be a letter, as "-." shows.
TEST(LongHelp, NameLines) {
  const struct {
    const char *flag;
    const char *line;
  } cases[] = {
      {"replace", "    -r REPLACEMENT, --replace=REPLACEMENT\n"},
      {"binary", "    --binary\n"},
      {"dfa-size-limit", "    --dfa-size-limit=NUM+SUFFIX?\n"},
      {"hidden", "    -., --hidden\n"},
  };
  for (const auto &c : cases) EXPECT_TRUE(long_help_entry(c.flag).starts_with(c.line)) << long_help_entry(c.flag);
}

TEST(LongHelp, DisabledParagraphOnlyForSwitchesWithNegation) {
  for (const Flag &flag : flag_table()) {
    const std::string entry = long_help_entry(flag.long_form());
    const bool expected = flag.negation_form() && flag.is_boolean_switch();
    // Without a negation this would end in "with --.", so the comparison below also tests
    // negation_form(). The sentence is expected unwrapped, on a single line.
    const std::string sentence =
        "\n\n        This flag can be disabled with --" + std::string(flag.negation_form().value_or("")) + ".";
    EXPECT_EQ(entry.ends_with(sentence) && flag.negation_form(), expected) << flag.debug();
    // Searching for the opening words alone also catches a sentence that names the wrong negation
    // or stands before the end.
    EXPECT_EQ(entry.find("This flag can be disabled") != std::string::npos, expected) << flag.debug();
  }
}

TEST(LongHelp, LabelledParagraphs) {
  const std::string sort = long_help_entry("sort");
  // The converter puts a label on its own line, as in "none:\nNo sorting."; joining the
  // paragraph's lines before wrapping turns that newline into the space after the colon.
  for (const char *label : {"none: ", "path: ", "modified: ", "accessed: ", "created: "}) {
    EXPECT_THAT(sort, HasSubstr("\n\n        " + std::string(label))) << label;
  }
  const std::string color = long_help_entry("color");
  for (const char *label : {"never: ", "auto: ", "always: ", "ansi: ", "• "}) {
    EXPECT_THAT(color, HasSubstr("\n\n        " + std::string(label))) << label;
  }
  // Twelve spaces: four from the example itself and eight from the entry's indentation.
  EXPECT_THAT(long_help_entry("regexp"), HasSubstr("\n\n            zk -e -foo\n\n"));
  EXPECT_THAT(long_help_entry("glob"), HasSubstr("\n\n        \"-g\"\"'ab{c,d}*'\"\n\n"));
}

// "--ignore-file-case-insensitive" is the widest first column at 30 bytes, so its summary follows
// after two spaces. "-A, --after-context=NUM" has 23 and gets 30 + 2 - 23 = 9. A wider flag would
// shift every summary and change these expectations.
TEST(ShortHelp, Columns) {
  const std::string help = render_short_help();
  EXPECT_TRUE(help.starts_with("zarnok 0.0.0\n\nzarnok (zk) recursively searches")) << help;
  EXPECT_THAT(help, HasSubstr("\nOUTPUT OPTIONS:\n  -A, --after-context=NUM    "
                              "     Show NUM lines after each match.\n"));
  EXPECT_THAT(help, HasSubstr("\n  --ignore-file-case-insensitive  Process "
                              "ignore files case insensitively.\n"));
  EXPECT_THAT(help, HasSubstr("\n  -r, --replace=TEXT              "));
  EXPECT_THAT(help, HasSubstr("\n  --context-separator=SEP         "));
  EXPECT_THAT(help, HasSubstr("\n  --dfa-size-limit=NUM            "));
  EXPECT_THAT(help, HasSubstr("\n  -h, --help                      Show help output.\n"));
  EXPECT_THAT(help, HasSubstr("\nProject home page: https://example.org/zarnok\n"));
  // A section without flags keeps its placeholder, so this also proves that each category was
  // filled.
  EXPECT_EQ(help.find("!!"), std::string::npos);
}

TEST(LongVersion, Form) {
  // The runtime line depends on the processor running the test, so it is built from the same kind
  // of probes; the compile line is fixed text.
  const std::string runtime = std::string("+SSE2,") + (platform::has_ssse3() ? "+" : "-") + "SSSE3," +
                              (platform::has_avx2() ? "+" : "-") + "AVX2";
  EXPECT_EQ(render_long_version(),
            "zarnok "
            "0.0.0\n\nfeatures:-pcre2\nsimd(compile):+SSE2,-SSSE3,-AVX2\nsimd("
            "runtime):" +
                runtime + "\n\nPCRE2 is not available in this build of zarnok.\n\n");
}

TEST(ManPage, Form) {
  const std::string page = render_man_page();
  EXPECT_TRUE(page.starts_with(".TH ZK 1 2024-09-08 \"0.0.0\" \"User Commands\"\n")) << page.substr(0, 80);
  EXPECT_THAT(page, HasSubstr("\n.SH VERSION\n0.0.0\n"));
  EXPECT_TRUE(page.ends_with(".SH AUTHORS\nThe zarnok developers.\n"));
  EXPECT_EQ(page.find("!!"), std::string::npos);
  EXPECT_THAT(page, HasSubstr("\n.SS OUTPUT OPTIONS\n\\fB\\-A\\fP \\fINUM\\fP, "
                              "\\fB\\-\\-after-context\\fP=\\fINUM\\fP\n"));
  // Entries within a category are separated by ".sp", whereas the last one is followed by an empty
  // line and a lone dot before the next heading.
  EXPECT_THAT(page, HasSubstr("\n.RE\n.sp\n\\fB\\-B\\fP"));
  EXPECT_THAT(page, HasSubstr("\n.RE\n\n.\n.SS SEARCH OPTIONS\n"));
}

TEST(ManPage, SynopsisHasEightLinesEachAfterASpace) {
  const std::string page = render_man_page();
  const std::size_t start = page.find(".SH SYNOPSIS\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.find("\n.\n.\n", start);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> lines;
  std::size_t at = start + std::string_view(".SH SYNOPSIS\n").size();
  // `end` is the newline that closes the last synopsis line, so each search from `at` finds one,
  // and the loop stops once `at` passes it.
  while (at <= end) {
    const std::size_t newline = page.find('\n', at);
    lines.push_back(page.substr(at, newline - at));
    at = newline + 1;
  }
  // Three roff comment lines, then eight pairs of ".sp" and a usage line. The usages therefore sit
  // at the even indexes from 4 to 18.
  ASSERT_EQ(lines.size(), 3U + 16U) << page.substr(start, end - start);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].starts_with(".\\\"")) << lines[i];
  for (std::size_t i = 3; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], ".sp");
    EXPECT_FALSE(lines[i + 1].starts_with(".")) << lines[i + 1];
  }
  EXPECT_EQ(lines[4], "\\fBzk\\fP [\\fIOPTIONS\\fP] \\fIPATTERN\\fP [\\fIPATH\\fP...]");
  EXPECT_EQ(lines[18], "\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-\\-version\\fP");
}

TEST(ManPage, Entries) {
  EXPECT_TRUE(man_entry("binary").starts_with("\\fB\\-\\-binary\\fP\n.RS 4\n"));
  EXPECT_TRUE(man_entry("column").ends_with(".sp\nThis flag can be disabled with \\fB\\-\\-no-column\\fP.\n.RE\n"));
  // This flag has a negation but takes a value, so it gets no closing sentence; its description
  // mentions the negation itself.
  EXPECT_EQ(man_entry("context-separator").find("This flag can be disabled"), std::string::npos);
  EXPECT_THAT(man_entry("after-context"), HasSubstr("\\fB\\-\\-passthru\\fP flag and partially overrides the\n"
                                                    "\\fB\\-C/\\-\\-context\\fP flag."));
  EXPECT_THAT(man_entry("encoding"), HasSubstr("\\fB\\-\\-no-encoding\\fP"));
  EXPECT_THAT(man_entry("sort"), HasSubstr("\n.TP 12\n\\fBnone\\fP\n"));
  EXPECT_THAT(man_entry("glob"), HasSubstr("\n.BI \"\\-g \" \"'ab{c,d}*'\"\n"));
}

}  // namespace
}  // namespace zk::core::flags::doc
