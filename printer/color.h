// The terminal colour writer's vocabulary: colours, colour specifications,
// the colour choice, the parser of colour values and the escape sequences.
//
// A colour is one of eight names, an entry of the 256-colour palette or an
// RGB triple. A `ColorSpec` combines an optional foreground, an optional
// background and the flags bold, intense and underline. Writers that write
// ANSI turn a spec into Select Graphic Rendition bytes: every non-empty spec
// resets first ("ESC[0m"), then bold, underline, foreground and background;
// an empty spec writes nothing. Terminal hyperlinks use the OSC 8 form.
// Everything here is a plain value or a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zk::printer {

// The eight named colours, in the order the colour messages list them.
enum class ColorName : std::uint8_t { Black, Blue, Green, Red, Cyan, Magenta, Yellow, White };

// A colour: a name, a palette number or an RGB triple.
class Color {
 public:
  enum class Kind : std::uint8_t { Named, Ansi256, Rgb };

  static constexpr Color named(ColorName name) { return Color(Kind::Named, name, 0, 0, 0, 0); }
  static constexpr Color ansi256(std::uint8_t number) {
    return Color(Kind::Ansi256, ColorName::Black, number, 0, 0, 0);
  }
  static constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color(Kind::Rgb, ColorName::Black, 0, red, green, blue);
  }

  Kind kind() const { return kind_; }
  // Meaningful for Named colours.
  ColorName name() const { return name_; }
  // Meaningful for Ansi256 colours.
  std::uint8_t number() const { return number_; }
  // Meaningful for Rgb colours.
  std::uint8_t red() const { return red_; }
  std::uint8_t green() const { return green_; }
  std::uint8_t blue() const { return blue_; }

  friend bool operator==(const Color&, const Color&) = default;

  // "Red", "Ansi256(31)" or "Rgb(255, 0, 0)".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  constexpr Color(Kind kind, ColorName name, std::uint8_t number, std::uint8_t red,
                  std::uint8_t green, std::uint8_t blue)
      : kind_(kind), name_(name), number_(number), red_(red), green_(green), blue_(blue) {}

  Kind kind_;
  ColorName name_;
  std::uint8_t number_;
  std::uint8_t red_;
  std::uint8_t green_;
  std::uint8_t blue_;
};

// The failure of `parse_color`: the colour parser's message, which names the
// text given.
struct ColorParseError {
  std::string message;
  friend bool operator==(const ColorParseError&, const ColorParseError&) = default;
};

// The text lower-cased for comparison with the ASCII words of colour rules:
// ASCII letters, and the Kelvin sign U+212A, the one other character whose
// lower case is ASCII ("k").
std::string lower_case_for_keywords(std::string_view text);

// Reads a colour value: one of the eight names (compared lower-cased), a
// palette number 0..255 in decimal or after "0x" in hexadecimal, or three
// such numbers separated by ",". On failure the message is the colour-name
// one when the text is a single part holding a character that is no
// hexadecimal digit, the ansi256 one when it is a single part made only of
// hexadecimal digits (the empty text included), and the RGB one when it has
// two parts, more than three, or three with one that is no number.
platform::Result<Color, ColorParseError> parse_color(std::string_view text);

// A colour specification: optional colours and three flags. Setting one on a
// writer resets the terminal's attributes first, unless the colour spec is empty.
struct ColorSpec {
  std::optional<Color> foreground;
  std::optional<Color> background;
  bool bold = false;
  bool intense = false;
  bool underline = false;

  // True when this colour spec has no colour and no flag: it colours nothing.
  bool is_empty() const { return !foreground && !background && !bold && !intense && !underline; }

  friend bool operator==(const ColorSpec&, const ColorSpec&) = default;

  // "ColorSpec { fg: Some(Red), bg: None, bold: true, intense: false,
  // underline: false }".
  std::string debug() const;
  void append_debug(std::string& out) const;
};

// Whether output is coloured: never; decided by the environment (auto);
// always; or always with ANSI sequences. Without a console attribute form,
// always and ansi both mean ANSI sequences. Whether the output is a terminal
// is the caller's test: it hands a writer `Never` in place of `Auto` when it
// is not.
enum class ColorChoice : std::uint8_t { Never, Auto, Always, Ansi };

// The environment's word on automatic colour: no colour when `term` (the
// value of TERM) is absent or "dumb", or when NO_COLOR is present with any
// value, the empty one included; colour otherwise.
bool environment_allows_color(const std::optional<std::string>& term, bool no_color_present);

// `environment_allows_color` for this process's TERM and NO_COLOR, read on
// the first call and kept for the rest of the run; safe from any thread.
bool auto_color_allowed();

// True when a writer made for `choice` writes ANSI sequences: always for
// `Always` and `Ansi`, never for `Never`, and for `Auto` when
// `auto_color_allowed`.
inline bool color_choice_writes_ansi(ColorChoice choice) {
  switch (choice) {
    case ColorChoice::Never: return false;
    case ColorChoice::Auto: return auto_color_allowed();
    case ColorChoice::Always:
    case ColorChoice::Ansi: return true;
  }
  return false;
}

// The longest Select Graphic Rendition text of one spec: reset, bold,
// underline and two RGB colours.
inline constexpr std::size_t kMaxColorSequenceLength = 4 + 4 + 4 + 19 + 19;

// The reset after a coloured piece.
inline constexpr std::string_view kColorResetSequence = "\x1b[0m";

// The start of a terminal hyperlink is this prefix, the link and the suffix:
// ESC ] 8 ; ; link ESC backslash.
inline constexpr std::string_view kHyperlinkStartPrefix = "\x1b]8;;";
inline constexpr std::string_view kHyperlinkStartSuffix = "\x1b\\";

// The end of a terminal hyperlink: ESC ] 8 ; ; ESC backslash.
inline constexpr std::string_view kHyperlinkEndSequence = "\x1b]8;;\x1b\\";

// Writes the bytes that set `spec` into `out` and returns how many were
// written (0 for an empty spec).
std::size_t color_sequence(const ColorSpec& spec, std::span<char, kMaxColorSequenceLength> out);

// Appends the bytes that set `spec` to `out` (nothing for an empty spec).
void append_color_sequence(const ColorSpec& spec, std::string& out);


}  // namespace zk::printer
