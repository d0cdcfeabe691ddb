// Colour rules: parsing, the built-in rules and their folding into the
// printers' colours.
#include "printer/color_spec.h"

#include <array>

#include "platform/fatal.h"
#include "platform/debug_text.h"

namespace zk::printer {

namespace {

// Parses colour rules and folds a list of them into one ColorSpec per target.
// `ColorSpecRule::parse` cuts the text at colons, looks words up in tables whose index is cast to
// an enum, and hands colour values to `parse_color`; a failure becomes a ColorSpecError that keeps
// the text at fault. `default_color_rules` sends its built-in texts through the same parser.
// `PrinterColors::from_rules` applies rules in list order, so a later rule overrides an earlier
// one for the same setting.
constexpr std::array<std::string_view, 4> kTargetNames = {"path", "line", "column", "match"};
// As in the other two tables, a word's position is its enumerator's value: "fg" at 0 becomes
// Foreground, "none" at 3 becomes None. Reordering a table or its enum alone would silently change
// what rules mean.
constexpr std::array<std::string_view, 4> kAttributeNames = {"fg", "bg", "style", "none"};
constexpr std::array<std::string_view, 6> kStyleNames = {"bold",      "nobold",    "intense",
                                                         "nointense", "underline", "nounderline"};

// Returns the index of the word equal to the lower-cased piece. The whole piece must match and
// nothing is trimmed, so " fg" is not found.
template <std::size_t N>
std::optional<std::size_t> find_word(const std::array<std::string_view, N>& words, std::string_view piece) {
  const std::string lowered = lower_case_for_keywords(piece);
  for (std::size_t i = 0; i < N; ++i) {
    if (lowered == words[i]) return i;
  }
  return std::nullopt;
}

std::string_view kind_name(ColorSpecError::Kind kind) {
  switch (kind) {
    case ColorSpecError::Kind::UnrecognizedOutType: return "UnrecognizedOutType";
    case ColorSpecError::Kind::UnrecognizedSpecType: return "UnrecognizedSpecType";
    case ColorSpecError::Kind::UnrecognizedColor: return "UnrecognizedColor";
    case ColorSpecError::Kind::UnrecognizedStyle: return "UnrecognizedStyle";
    case ColorSpecError::Kind::InvalidFormat: return "InvalidFormat";
  }
  return "InvalidFormat";
}

}  // namespace

std::string ColorSpecError::display() const {
  switch (kind_) {
    case Kind::UnrecognizedOutType:
      return "unrecognized output type '" + text_ + "'. Choose from: path, line, column, match.";
    case Kind::UnrecognizedSpecType:
      return "unrecognized spec type '" + text_ + "'. Choose from: fg, bg, style, none.";
    case Kind::UnrecognizedColor:
      // The colour parser's message already quotes the text, so it is shown unchanged.
      return color_message_;
    case Kind::UnrecognizedStyle:
      return "unrecognized style attribute '" + text_ +
             "'. Choose from: nobold, bold, nointense, intense, nounderline, underline.";
    case Kind::InvalidFormat:
      return "invalid color spec format: '" + text_ +
             "'. Valid format is '(path|line|column|match):(fg|bg|style):(value)'.";
  }
  return {};
}

void ColorSpecError::append_debug(std::string& out) const {
  out += kind_name(kind_);
  out += '(';
  platform::append_debug_quoted(text_, out);
  // Only this kind prints a second field; the others print one, as in InvalidFormat("path").
  if (kind_ == Kind::UnrecognizedColor) {
    out += ", ";
    platform::append_debug_quoted(color_message_, out);
  }
  out += ')';
}

std::string ColorSpecError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

platform::Result<ColorSpecRule, ColorSpecError> ColorSpecRule::parse(std::string_view text) {
  const auto invalid_format = [text]() {
    return platform::make_err(ColorSpecError(ColorSpecError::Kind::InvalidFormat, std::string(text)));
  };

  std::array<std::string_view, 3> pieces;
  std::size_t piece_count = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t colon = rest.find(':');
    // Tested before storing, so a fourth piece is refused and `pieces` is never written past its
    // end: "path:fg:red:x" is a format error.
    if (piece_count == pieces.size()) return invalid_format();
    pieces[piece_count++] = rest.substr(0, colon);
    if (colon == std::string_view::npos) break;
    // A trailing colon leaves an empty last piece: "path:fg:" has three pieces and fails later as
    // a colour, not as a format error.
    rest.remove_prefix(colon + 1);
  }
  // The count is checked before any word, so "foo" alone is a format error, not an unknown output
  // type.
  if (piece_count < 2) return invalid_format();

  const auto target_index = find_word(kTargetNames, pieces[0]);
  if (!target_index) {
    return platform::make_err(
        ColorSpecError(ColorSpecError::Kind::UnrecognizedOutType, std::string(pieces[0])));
  }
  const auto target = static_cast<ColorTarget>(*target_index);

  const auto attribute_index = find_word(kAttributeNames, pieces[1]);
  if (!attribute_index) {
    return platform::make_err(
        ColorSpecError(ColorSpecError::Kind::UnrecognizedSpecType, std::string(pieces[1])));
  }
  const auto attribute = static_cast<ColorAttribute>(*attribute_index);

  // Must come before the check for a third piece, since "path:none" needs no value. In
  // "path:none:x" the value is ignored.
  if (attribute == ColorAttribute::None) return ColorSpecRule::none(target);
  if (piece_count < 3) return invalid_format();

  if (attribute == ColorAttribute::Style) {
    const auto style_index = find_word(kStyleNames, pieces[2]);
    if (!style_index) {
      return platform::make_err(
          ColorSpecError(ColorSpecError::Kind::UnrecognizedStyle, std::string(pieces[2])));
    }
    return ColorSpecRule::style(target, static_cast<ColorStyle>(*style_index));
  }

  auto color = parse_color(pieces[2]);
  if (!color.ok()) {
    return platform::make_err(ColorSpecError(ColorSpecError::Kind::UnrecognizedColor,
                                             std::string(pieces[2]), std::move(color.error().message)));
  }
  // None and Style have returned above, so anything but Foreground is Background here.
  if (attribute == ColorAttribute::Foreground) return ColorSpecRule::foreground(target, color.value());
  return ColorSpecRule::background(target, color.value());
}

std::vector<ColorSpecRule> default_color_rules() {
  static constexpr std::array<std::string_view, 4> kDefaults = {"path:fg:cyan", "line:fg:green",
                                                                "match:fg:red", "match:style:bold"};
  std::vector<ColorSpecRule> rules;
  rules.reserve(kDefaults.size());
  for (std::string_view text : kDefaults) {
    auto rule = ColorSpecRule::parse(text);
    // The built-in texts are parsed at run time, so a misspelt one shows up only when this
    // function is called.
    if (!rule.ok()) platform::fatal_internal_error("a built-in colour rule does not parse");
    rules.push_back(rule.value());
  }
  return rules;
}

PrinterColors PrinterColors::from_rules(const std::vector<ColorSpecRule>& rules) {
  PrinterColors colors;
  for (const ColorSpecRule& rule : rules) {
    // The target's value is the index into `specs_`, so a rule changes its own target's spec and
    // leaves the other three alone. The built-in rules give match a red foreground and bold, and
    // leave column empty.
    ColorSpec& spec = colors.specs_[static_cast<std::size_t>(rule.target())];
    switch (rule.attribute()) {
      case ColorAttribute::Foreground:
        spec.foreground = rule.color();
        break;
      case ColorAttribute::Background:
        spec.background = rule.color();
        break;
      case ColorAttribute::None:
        // Drops colours and flags set by earlier rules, but later rules can fill the spec again:
        // after the built-in rules, "match:none" then "match:fg:blue" leaves blue without bold.
        spec = ColorSpec{};
        break;
      case ColorAttribute::Style:
        switch (rule.style()) {
          case ColorStyle::Bold: spec.bold = true; break;
          case ColorStyle::NoBold: spec.bold = false; break;
          case ColorStyle::Intense: spec.intense = true; break;
          case ColorStyle::NoIntense: spec.intense = false; break;
          case ColorStyle::Underline: spec.underline = true; break;
          case ColorStyle::NoUnderline: spec.underline = false; break;
        }
        break;
    }
  }
  return colors;
}

}  // namespace zk::printer
