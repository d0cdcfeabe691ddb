// Colour values, colour rules and their folding, and the exact bytes a
// colour specification writes: each table row is one input and what must
// come of it, error messages compared whole.
#include "printer/color_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/color.h"

namespace zk::printer {
namespace {

// Message templates with one `{}` each, which `with` fills with the rejected text. The tests
// compare the filled string whole, so a changed word or quote in the parser's messages fails both
// here and in the rule error rows.
const std::string kNameMessage = "unrecognized color name '{}'. Choose from: black, blue, green, red, cyan, magenta, yellow, white";
// Expected for input made of hex digits alone that is not an accepted number: "256" is out of
// range, "ff" lacks the 0x prefix, and "" has no digits at all. "0x100" contains an x and gets the
// name message instead.
const std::string kAnsiMessage = "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '{}'";
// Expected for a rejected input that has a comma, whether the count of parts is wrong ("1,2") or
// one part is ("1,2,256").
const std::string kRgbMessage = "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '{}'";

// Fills the first `{}` of a template. `message` is a copy, so the shared constants stay intact.
// The template must contain `{}`: without it `find` returns npos and `replace` throws
// std::out_of_range.
std::string with(std::string message, const std::string& text) {
  message.replace(message.find("{}"), 2, text);
  return message;
}

TEST(ParseColor, ValuesAndMessages) {
  struct Case {
    std::string text;
    // A missing value marks a row that must fail, and `message` is then read. In rows with a
    // colour the message is empty and does not reach `with`.
    std::optional<Color> color;
    std::string message;  // the template of the expected message when no colour
  };
  // Numbers are decimal unless prefixed with 0x, so "0x1f" is 1*16 + 15 = 31; leading zeros are
  // accepted. The prefix applies to each part of a triple: "0x10,0x20,48" gives 16, 32, 48. The
  // twenty-digit row exceeds 64 bits and must be refused, not wrapped into range. Signs and
  // leading spaces are refused too.
  const std::vector<Case> cases = {
      {"black", Color::named(ColorName::Black), ""},
      {"Cyan", Color::named(ColorName::Cyan), ""},
      {"WHITE", Color::named(ColorName::White), ""},
      {"blac\xe2\x84\xaa", Color::named(ColorName::Black), ""},  // Kelvin sign lower-cases to k
      {"31", Color::ansi256(31), ""},
      {"0x1f", Color::ansi256(31), ""},
      {"0x1F", Color::ansi256(31), ""},
      {"0", Color::ansi256(0), ""},
      {"007", Color::ansi256(7), ""},
      {"255", Color::ansi256(255), ""},
      {"0xff", Color::ansi256(255), ""},
      {"255,0,0", Color::rgb(255, 0, 0), ""},
      {"0x10,0x20,48", Color::rgb(16, 32, 48), ""},
      {"256", std::nullopt, kAnsiMessage},
      {"", std::nullopt, kAnsiMessage},
      {"ff", std::nullopt, kAnsiMessage},
      {"99999999999999999999", std::nullopt, kAnsiMessage},
      {"purple", std::nullopt, kNameMessage},
      {"0x100", std::nullopt, kNameMessage},
      {"0x", std::nullopt, kNameMessage},
      {"+5", std::nullopt, kNameMessage},
      {"-1", std::nullopt, kNameMessage},
      {" 5", std::nullopt, kNameMessage},
      {"1,2", std::nullopt, kRgbMessage},
      {"1,2,3,4", std::nullopt, kRgbMessage},
      {"1,2,256", std::nullopt, kRgbMessage},
      {"1,,3", std::nullopt, kRgbMessage},
      {"red,0,0", std::nullopt, kRgbMessage},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_color(c.text);
    // Tests whether a colour is expected, not its value, so black and palette entry 0 take this
    // branch too.
    if (c.color) {
      // The assertion ends the test before `value()` is called on an error. The streamed text is
      // evaluated when the check fails, so `error()` is not called on a success.
      ASSERT_TRUE(parsed.ok()) << "input '" << c.text << "': expected " << c.color->debug() << ", got error "
                               << parsed.error().message;
      EXPECT_EQ(parsed.value(), *c.color) << "input '" << c.text << "': got " << parsed.value().debug();
    } else {
      ASSERT_FALSE(parsed.ok()) << "input '" << c.text << "': expected an error, got " << parsed.value().debug();
      EXPECT_EQ(parsed.error().message, with(c.message, c.text)) << "input '" << c.text << "'";
    }
  }
}

// The rule takes TERM and the presence of NO_COLOR as arguments, so the rows run without changing
// the process environment. Colour is refused where NO_COLOR is present, TERM is unset, or TERM is
// exactly "dumb".
TEST(AutomaticColor, EnvironmentRule) {
  struct Case {
    const char* name;
    // Unset and empty differ: nullopt refuses colour, while "" allows it.
    std::optional<std::string> term;
    // Presence alone is passed; the variable's value has no part in the decision.
    bool no_color_present;
    bool colors;
  };
  const Case cases[] = {
      {"an ordinary terminal", "xterm-256color", false, true},
      {"any other name", "vt100", false, true},
      {"cygwin writes ANSI here too", "cygwin", false, true},
      {"an empty TERM is still set", "", false, true},
      {"a dumb terminal", "dumb", false, false},
      {"dumb is compared exactly", "Dumb", false, true},
      {"TERM unset", std::nullopt, false, false},
      {"NO_COLOR set", "xterm-256color", true, false},
      {"NO_COLOR with TERM unset", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(environment_allows_color(c.term, c.no_color_present), c.colors) << c.name;
  }
}

TEST(AutomaticColor, ChoiceFollowsTheEnvironmentOnlyForAuto) {
  EXPECT_FALSE(color_choice_writes_ansi(ColorChoice::Never));
  EXPECT_TRUE(color_choice_writes_ansi(ColorChoice::Always));
  EXPECT_TRUE(color_choice_writes_ansi(ColorChoice::Ansi));
  // The result for Auto depends on the environment the test runs in, so it is compared with
  // `auto_color_allowed()` rather than with a fixed value.
  EXPECT_EQ(color_choice_writes_ansi(ColorChoice::Auto), auto_color_allowed());
  EXPECT_EQ(auto_color_allowed(), auto_color_allowed()) << "decided once per run";
}

// Compares parsed text with rules built directly by the factory functions, so a misread target,
// attribute or value fails its row.
TEST(ColorSpecRule, ParsesRules) {
  struct Case {
    std::string text;
    ColorSpecRule rule;
  };
  // Names match without regard to case. Colons separate the parts and commas stay within the
  // value, so "column:fg:255,0,0" has three parts. "path:none" needs no third part, and
  // "path:none:x" gives the same rule because the x is dropped.
  const std::vector<Case> cases = {
      {"path:fg:cyan", ColorSpecRule::foreground(ColorTarget::Path, Color::named(ColorName::Cyan))},
      {"PATH:FG:Cyan", ColorSpecRule::foreground(ColorTarget::Path, Color::named(ColorName::Cyan))},
      {"line:bg:0x1f", ColorSpecRule::background(ColorTarget::Line, Color::ansi256(31))},
      {"column:fg:255,0,0", ColorSpecRule::foreground(ColorTarget::Column, Color::rgb(255, 0, 0))},
      {"match:style:bold", ColorSpecRule::style(ColorTarget::Match, ColorStyle::Bold)},
      {"match:style:NoUnderline", ColorSpecRule::style(ColorTarget::Match, ColorStyle::NoUnderline)},
      {"match:style:intense", ColorSpecRule::style(ColorTarget::Match, ColorStyle::Intense)},
      {"path:none", ColorSpecRule::none(ColorTarget::Path)},
      {"path:none:x", ColorSpecRule::none(ColorTarget::Path)},
  };
  for (const Case& c : cases) {
    const auto parsed = ColorSpecRule::parse(c.text);
    ASSERT_TRUE(parsed.ok()) << "input '" << c.text << "': " << parsed.error().display();
    EXPECT_TRUE(parsed.value() == c.rule) << "input '" << c.text << "'";
  }
}

// Both error texts quote the input as typed, so 'Text' and 'FOO' keep their capitals although
// matching ignores case.
TEST(ColorSpecRule, ErrorTexts) {
  struct Case {
    std::string text;
    ColorSpecError::Kind kind;
    std::string display;
    // The kind's name with the offending text in quotes; a colour error carries the colour
    // parser's full message as a second argument.
    std::string debug;
  };
  // A trailing colon counts: "path:fg:" has three parts, so its empty value reaches the colour
  // parser and gets the ansi256 message, while "path:fg" has two and is an invalid format. A
  // fourth part is an invalid format even after none. An invalid format quotes the whole rule; the
  // other kinds quote the failing part.
  const std::vector<Case> cases = {
      {"text:fg:red", ColorSpecError::Kind::UnrecognizedOutType,
       "unrecognized output type 'text'. Choose from: path, line, column, match.",
       "UnrecognizedOutType(\"text\")"},
      {"Text:fg:red", ColorSpecError::Kind::UnrecognizedOutType,
       "unrecognized output type 'Text'. Choose from: path, line, column, match.",
       "UnrecognizedOutType(\"Text\")"},
      {"path:FOO:red", ColorSpecError::Kind::UnrecognizedSpecType,
       "unrecognized spec type 'FOO'. Choose from: fg, bg, style, none.", "UnrecognizedSpecType(\"FOO\")"},
      {"path:style:Blink", ColorSpecError::Kind::UnrecognizedStyle,
       "unrecognized style attribute 'Blink'. Choose from: nobold, bold, nointense, intense, nounderline, "
       "underline.",
       "UnrecognizedStyle(\"Blink\")"},
      {"path:fg:purple", ColorSpecError::Kind::UnrecognizedColor, with(kNameMessage, "purple"),
       "UnrecognizedColor(\"purple\", \"" + with(kNameMessage, "purple") + "\")"},
      {"path:fg:256", ColorSpecError::Kind::UnrecognizedColor, with(kAnsiMessage, "256"),
       "UnrecognizedColor(\"256\", \"" + with(kAnsiMessage, "256") + "\")"},
      {"path:bg:1,2", ColorSpecError::Kind::UnrecognizedColor, with(kRgbMessage, "1,2"),
       "UnrecognizedColor(\"1,2\", \"" + with(kRgbMessage, "1,2") + "\")"},
      {"path:fg:", ColorSpecError::Kind::UnrecognizedColor, with(kAnsiMessage, ""),
       "UnrecognizedColor(\"\", \"" + with(kAnsiMessage, "") + "\")"},
      {"path:fg", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: 'path:fg'. Valid format is '(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"path:fg\")"},
      {"path:fg:cyan:x", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: 'path:fg:cyan:x'. Valid format is "
       "'(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"path:fg:cyan:x\")"},
      {"path:style", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: 'path:style'. Valid format is "
       "'(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"path:style\")"},
      {"path", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: 'path'. Valid format is '(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"path\")"},
      {"", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: ''. Valid format is '(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"\")"},
      {"path:none:x:y", ColorSpecError::Kind::InvalidFormat,
       "invalid color spec format: 'path:none:x:y'. Valid format is "
       "'(path|line|column|match):(fg|bg|style):(value)'.",
       "InvalidFormat(\"path:none:x:y\")"},
      // The target is checked before the attribute, and both before the value.
      {"nope:nope", ColorSpecError::Kind::UnrecognizedOutType,
       "unrecognized output type 'nope'. Choose from: path, line, column, match.",
       "UnrecognizedOutType(\"nope\")"},
  };
  for (const Case& c : cases) {
    const auto parsed = ColorSpecRule::parse(c.text);
    // Stops here so that `error()` is not called on a successful result.
    ASSERT_FALSE(parsed.ok()) << "input '" << c.text << "': expected an error";
    EXPECT_EQ(parsed.error().kind(), c.kind) << "input '" << c.text << "'";
    EXPECT_EQ(parsed.error().display(), c.display) << "input '" << c.text << "'";
    EXPECT_EQ(parsed.error().debug(), c.debug) << "input '" << c.text << "'";
  }
}

// Builds the list the folding test uses: the default rules first, then the given texts in order.
// Later rules act on what earlier ones left, so the given rules override the defaults.
std::vector<ColorSpecRule> rules_of(const std::vector<std::string>& texts) {
  std::vector<ColorSpecRule> rules = default_color_rules();
  for (const std::string& text : texts) {
    auto rule = ColorSpecRule::parse(text);
    // ASSERT_TRUE does not compile in a function that returns a value. A bad text is reported here
    // and then skipped by the check below, so `value()` is not reached on an error.
    EXPECT_TRUE(rule.ok()) << text;
    if (rule.ok()) rules.push_back(rule.value());
  }
  return rules;
}

TEST(PrinterColors, FoldsRulesInOrder) {
  const ColorSpec cyan{Color::named(ColorName::Cyan), std::nullopt};
  const ColorSpec green{Color::named(ColorName::Green), std::nullopt};
  ColorSpec bold_red{Color::named(ColorName::Red), std::nullopt};
  bold_red.bold = true;
  // A copy with just the foreground changed, because a later fg rule must keep the bold that the
  // default match rules turn on.
  ColorSpec bold_blue = bold_red;
  bold_blue.foreground = Color::named(ColorName::Blue);

  // With no rules nothing is coloured: the defaults come from `default_color_rules()` and are not
  // built into `PrinterColors`.
  EXPECT_TRUE(PrinterColors() == PrinterColors::from_rules({}));
  EXPECT_TRUE(PrinterColors().path().is_empty() && PrinterColors().match().is_empty());

  const auto defaults = PrinterColors::from_rules(rules_of({}));
  EXPECT_EQ(defaults.path(), cyan) << defaults.path().debug();
  EXPECT_EQ(defaults.line(), green) << defaults.line().debug();
  EXPECT_TRUE(defaults.column().is_empty()) << defaults.column().debug();
  EXPECT_EQ(defaults.match(), bold_red) << defaults.match().debug();

  // The added rule follows the default ones: it replaces red by blue, keeps bold, and leaves path
  // cyan.
  const auto blue = PrinterColors::from_rules(rules_of({"match:fg:blue"}));
  EXPECT_EQ(blue.match(), bold_blue) << blue.match().debug();
  EXPECT_EQ(blue.path(), cyan);

  // The none rule undoes what came before it for match, both the blue and the default bold, and
  // does not touch line.
  const auto cleared = PrinterColors::from_rules(rules_of({"match:fg:blue", "match:none"}));
  EXPECT_TRUE(cleared.match().is_empty()) << cleared.match().debug();
  EXPECT_EQ(cleared.line(), green);

  // The column rules fold to underline plus background 1,2,3, since intense is switched on and
  // later off. For match, nobold strips the default bold and leaves red. For line, nounderline has
  // nothing to switch off, so it stays green.
  const auto styled = PrinterColors::from_rules(
      rules_of({"column:style:underline", "column:style:intense", "column:bg:1,2,3", "match:style:nobold",
                "column:style:nointense", "line:style:nounderline"}));
  ColorSpec column;
  column.background = Color::rgb(1, 2, 3);
  column.underline = true;
  EXPECT_EQ(styled.column(), column) << styled.column().debug();
  EXPECT_EQ(styled.match(), (ColorSpec{Color::named(ColorName::Red), std::nullopt})) << styled.match().debug();
  EXPECT_EQ(styled.line(), green);
}

// A non-empty spec starts with the reset "ESC[0m", so attributes of an earlier piece do not carry
// over. Bold, underline, foreground and background follow in that order.
TEST(ColorSequence, SelectGraphicRenditionBytes) {
  // The flags go bold, intense, underline, and `{}` for a colour means none.
  const auto spec = [](std::optional<Color> fg, std::optional<Color> bg, bool bold, bool intense, bool underline) {
    ColorSpec s;
    s.foreground = fg;
    s.background = bg;
    s.bold = bold;
    s.intense = intense;
    s.underline = underline;
    return s;
  };
  struct Case {
    const char* what;
    ColorSpec spec;
    std::string bytes;
  };
  const auto named = [](ColorName n) { return Color::named(n); };
  // A named colour adds its index to a base: 30 for foreground and 40 for background, or 90 and
  // 100 when intense. Red has index 1, giving 31 and 91; white has 7, so an intense white
  // background is 107. Palette and RGB colours ignore intense. Intense has no code of its own, so
  // alone it leaves the bare reset, while an empty spec writes nothing.
  const std::vector<Case> cases = {
      {"empty", ColorSpec{}, ""},
      {"black fg", spec(named(ColorName::Black), {}, false, false, false), "\x1b[0m\x1b[30m"},
      {"red fg", spec(named(ColorName::Red), {}, false, false, false), "\x1b[0m\x1b[31m"},
      {"green fg", spec(named(ColorName::Green), {}, false, false, false), "\x1b[0m\x1b[32m"},
      {"yellow fg", spec(named(ColorName::Yellow), {}, false, false, false), "\x1b[0m\x1b[33m"},
      {"blue fg", spec(named(ColorName::Blue), {}, false, false, false), "\x1b[0m\x1b[34m"},
      {"magenta fg", spec(named(ColorName::Magenta), {}, false, false, false), "\x1b[0m\x1b[35m"},
      {"cyan fg", spec(named(ColorName::Cyan), {}, false, false, false), "\x1b[0m\x1b[36m"},
      {"white fg", spec(named(ColorName::White), {}, false, false, false), "\x1b[0m\x1b[37m"},
      {"intense red fg", spec(named(ColorName::Red), {}, false, true, false), "\x1b[0m\x1b[91m"},
      {"blue bg", spec({}, named(ColorName::Blue), false, false, false), "\x1b[0m\x1b[44m"},
      {"intense white bg", spec({}, named(ColorName::White), false, true, false), "\x1b[0m\x1b[107m"},
      {"palette fg", spec(Color::ansi256(31), {}, false, false, false), "\x1b[0m\x1b[38;5;31m"},
      {"palette bg, intense ignored", spec({}, Color::ansi256(0), false, true, false), "\x1b[0m\x1b[48;5;0m"},
      {"rgb fg", spec(Color::rgb(255, 0, 7), {}, false, false, false), "\x1b[0m\x1b[38;2;255;0;7m"},
      {"rgb bg, intense ignored", spec({}, Color::rgb(1, 20, 255), false, true, false),
       "\x1b[0m\x1b[48;2;1;20;255m"},
      {"bold only", spec({}, {}, true, false, false), "\x1b[0m\x1b[1m"},
      {"underline only", spec({}, {}, false, false, true), "\x1b[0m\x1b[4m"},
      {"intense only", spec({}, {}, false, true, false), "\x1b[0m"},
      {"everything", spec(named(ColorName::Red), Color::rgb(255, 255, 255), true, true, true),
       "\x1b[0m\x1b[1m\x1b[4m\x1b[91m\x1b[48;2;255;255;255m"},
  };
  for (const Case& c : cases) {
    // A fresh string per row, because `append_color_sequence` adds to what is already there.
    std::string bytes;
    append_color_sequence(c.spec, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.what << ": " << c.spec.debug();
  }
  // The longest sequence fits the declared bound.
  std::string longest;
  // Reset, bold and underline take 4 bytes each, and an RGB sequence with three-digit parts takes
  // 19, so the total is 12 + 2*19 = 50 bytes.
  append_color_sequence(spec(Color::rgb(255, 255, 255), Color::rgb(255, 255, 255), true, true, true), longest);
  // Checks equality, so a bound that is too large fails as well. `AnsiColorState::set_color` has
  // the sequence written into an array of this length, so the bound must cover the longest one.
  EXPECT_EQ(longest.size(), kMaxColorSequenceLength);
}

}  // namespace
}  // namespace zk::printer
