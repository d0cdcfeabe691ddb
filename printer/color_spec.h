// Colour rules and the printers' colours.
//
// A rule is "target:attribute[:value]": the target is path, line, column or
// match; the attribute fg or bg (with a colour), style (with one of six
// style names) or none (clears the target). Rules are applied in order on
// top of the four built-in ones and fold into `PrinterColors`, the four
// specs every printer receives. Words are compared lower-cased; messages
// show the text as given. Everything here is a plain value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "printer/color.h"

namespace zk::printer {

// What a rule colours, in the order of `PrinterColors`.
enum class ColorTarget : std::uint8_t { Path, Line, Column, Match };

// What a rule sets.
enum class ColorAttribute : std::uint8_t { Foreground, Background, Style, None };

// The style names of a style rule.
enum class ColorStyle : std::uint8_t { Bold, NoBold, Intense, NoIntense, Underline, NoUnderline };

// Why a rule did not parse. `text` is the piece the variant names, as given
// (for `InvalidFormat` the whole rule); `color_message` is the colour
// parser's message for `UnrecognizedColor`.
class ColorSpecError {
 public:
  enum class Kind : std::uint8_t {
    UnrecognizedOutType,
    UnrecognizedSpecType,
    UnrecognizedColor,
    UnrecognizedStyle,
    InvalidFormat,
  };

  ColorSpecError(Kind kind, std::string text, std::string color_message = {})
      : kind_(kind), text_(std::move(text)), color_message_(std::move(color_message)) {}

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const std::string& color_message() const { return color_message_; }

  // The message shown to the user.
  std::string display() const;
  // The variant and its fields, as in UnrecognizedOutType("text").
  std::string debug() const;
  void append_debug(std::string& out) const;

  friend bool operator==(const ColorSpecError&, const ColorSpecError&) = default;

 private:
  Kind kind_;
  std::string text_;
  std::string color_message_;
};

// One parsed rule: a target and what it sets. `color()` is meaningful for
// the foreground and background attributes, `style()` for the style one.
class ColorSpecRule {
 public:
  // Parses "target:attribute[:value]"; see the file comment for the words.
  static platform::Result<ColorSpecRule, ColorSpecError> parse(std::string_view text);

  static ColorSpecRule none(ColorTarget target) {
    return ColorSpecRule(target, ColorAttribute::None, Color::named(ColorName::Black), ColorStyle::Bold);
  }
  static ColorSpecRule foreground(ColorTarget target, Color color) {
    return ColorSpecRule(target, ColorAttribute::Foreground, color, ColorStyle::Bold);
  }
  static ColorSpecRule background(ColorTarget target, Color color) {
    return ColorSpecRule(target, ColorAttribute::Background, color, ColorStyle::Bold);
  }
  static ColorSpecRule style(ColorTarget target, ColorStyle style) {
    return ColorSpecRule(target, ColorAttribute::Style, Color::named(ColorName::Black), style);
  }

  ColorTarget target() const { return target_; }
  ColorAttribute attribute() const { return attribute_; }
  Color color() const { return color_; }
  ColorStyle style() const { return style_; }

  friend bool operator==(const ColorSpecRule&, const ColorSpecRule&) = default;

 private:
  ColorSpecRule(ColorTarget target, ColorAttribute attribute, Color color, ColorStyle style)
      : target_(target), attribute_(attribute), color_(color), style_(style) {}

  ColorTarget target_;
  ColorAttribute attribute_;
  Color color_;
  ColorStyle style_;
};

// The built-in rules, in order: path:fg:cyan, line:fg:green, match:fg:red,
// match:style:bold.
std::vector<ColorSpecRule> default_color_rules();

// The four specs of the printers. The default has all four empty.
class PrinterColors {
 public:
  PrinterColors() = default;

  // Applies `rules` in order to four empty specs: fg and bg set a colour,
  // style sets or clears a flag, none empties the target's spec.
  static PrinterColors from_rules(const std::vector<ColorSpecRule>& rules);

  const ColorSpec& path() const { return specs_[0]; }
  const ColorSpec& line() const { return specs_[1]; }
  const ColorSpec& column() const { return specs_[2]; }
  const ColorSpec& match() const { return specs_[3]; }
  const ColorSpec& of(ColorTarget target) const { return specs_[static_cast<std::size_t>(target)]; }

  friend bool operator==(const PrinterColors&, const PrinterColors&) = default;

 private:
  std::array<ColorSpec, 4> specs_{};
};

}  // namespace zk::printer
