// Colour values: parsing, debug forms, the Select Graphic Rendition bytes of
// a colour specification and the environment's answer for automatic colour.
#include "printer/color.h"

#include <array>
#include <charconv>

#include "platform/process.h"

namespace zk::printer {

namespace {

// Turns user text into colour values, and colour values into debug text and terminal escape bytes.
// `parse_color` tries the names first, then splits at commas into one palette number or three
// channels, and picks its error message by the shape of the text. In the other direction
// `color_sequence` writes a reset, the flags and the colours through one moving cursor into a
// buffer of fixed size, and `append_color_sequence` copies the bytes used to a string. The one
// state kept between calls is the environment's answer in `auto_color_allowed`.
constexpr std::array<std::string_view, 8> kColorNames = {"black",   "blue",   "green", "red",
                                                         "cyan",    "magenta", "yellow", "white"};
// Indexed by the numeric value of ColorName, like kColorNames, so both tables must keep the enum's
// order. That order is not the terminal's: Blue is entry 1 here but digit 4 in `terminal_number`.
constexpr std::array<std::string_view, 8> kColorDebugNames = {"Black",   "Blue",   "Green", "Red",
                                                              "Cyan",    "Magenta", "Yellow", "White"};

// The terminal's number of a named colour (the digit after 3, 4, 9 or 10).
constexpr std::uint8_t terminal_number(ColorName name) {
  switch (name) {
    case ColorName::Black: return 0;
    case ColorName::Red: return 1;
    case ColorName::Green: return 2;
    case ColorName::Yellow: return 3;
    case ColorName::Blue: return 4;
    case ColorName::Magenta: return 5;
    case ColorName::Cyan: return 6;
    case ColorName::White: return 7;
  }
  return 7;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A palette number: decimal digits, or "0x" and hexadecimal digits, 0..255.
std::optional<std::uint8_t> parse_color_number(std::string_view text) {
  int base = 10;
  // Only a lower-case "0x" is a prefix; "0X1F" stays in base 10 and fails at the "X".
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    text.remove_prefix(2);
    base = 16;
  }
  // Rejects the empty text and a bare "0x", which would otherwise skip the loop and come out as 0.
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * static_cast<unsigned>(base) + digit;
    // Tested after each digit, so `value` never passes 255 * 16 + 15 = 4095 and long input cannot
    // overflow. Leading zeros are accepted: "0007" gives 7.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

ColorParseError name_error(std::string_view text) {
  return {"unrecognized color name '" + std::string(text) +
          "'. Choose from: black, blue, green, red, cyan, magenta, yellow, white"};
}

ColorParseError ansi256_error(std::string_view text) {
  return {"unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '" +
          std::string(text) + "'"};
}

ColorParseError rgb_error(std::string_view text) {
  return {"unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), "
          "but is '" +
          std::string(text) + "'"};
}

void append_decimal(unsigned value, char*& out) {
  // Three characters are enough because callers pass 8-bit values. No terminating NUL is written;
  // `out` moves to just after the last digit.
  const auto result = std::to_chars(out, out + 3, value);
  out = result.ptr;
}

void append_text(std::string_view text, char*& out) {
  for (char c : text) *out++ = c;
}

// "ESC[3Nm", "ESC[9Nm", "ESC[38;5;Nm" or "ESC[38;2;R;G;Bm" for a foreground;
// 4, 10 and 48 in place of 3, 9 and 38 for a background.
void append_color(const Color& color, bool background, bool intense, char*& out) {
  append_text("\x1b[", out);
  switch (color.kind()) {
    case Color::Kind::Named:
      if (intense) {
        append_text(background ? "10" : "9", out);
      } else {
        append_text(background ? "4" : "3", out);
      }
      // The digit completes the prefix: red (1) gives "31", intense "91", as a background "41" and
      // as an intense background "101".
      append_decimal(terminal_number(color.name()), out);
      break;
    // `intense` changes nothing for palette and RGB colours; only named ones have a second range
    // of codes.
    case Color::Kind::Ansi256:
      append_text(background ? "48;5;" : "38;5;", out);
      append_decimal(color.number(), out);
      break;
    case Color::Kind::Rgb:
      append_text(background ? "48;2;" : "38;2;", out);
      append_decimal(color.red(), out);
      *out++ = ';';
      append_decimal(color.green(), out);
      *out++ = ';';
      append_decimal(color.blue(), out);
      break;
  }
  *out++ = 'm';
}

}  // namespace

std::string lower_case_for_keywords(std::string_view text) {
  static constexpr std::string_view kKelvinSign = "\xe2\x84\xaa";
  std::string lowered;
  lowered.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      lowered += static_cast<char>(c - 'A' + 'a');
    } else if (text.substr(i, kKelvinSign.size()) == kKelvinSign) {
      lowered += 'k';
      // The sign is three bytes long: this skips two and the loop's own increment the third.
      i += kKelvinSign.size() - 1;
    } else {
      lowered += c;
    }
  }
  return lowered;
}

platform::Result<Color, ColorParseError> parse_color(std::string_view text) {
  const std::string lowered = lower_case_for_keywords(text);
  for (std::size_t i = 0; i < kColorNames.size(); ++i) {
    if (lowered == kColorNames[i]) return Color::named(static_cast<ColorName>(i));
  }

  std::array<std::string_view, 3> parts;
  std::size_t part_count = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    // Parts after the third are counted but not stored, which keeps the index in range and still
    // lets the count reject them below.
    if (part_count < parts.size()) parts[part_count] = rest.substr(0, comma);
    ++part_count;
    if (comma == std::string_view::npos) break;
    // A trailing comma leaves an empty `rest` that counts as one more part: "1,2," has three parts
    // and fails on the empty third.
    rest.remove_prefix(comma + 1);
  }

  if (part_count == 1) {
    if (const auto number = parse_color_number(text)) return Color::ansi256(*number);
    // The text is already known to be no number; this only chooses the message. "256" and "ff"
    // hold nothing but hexadecimal digits and get the ansi256 one, while "0x100" gets the name one
    // because of its "x".
    for (char c : text) {
      if (!is_hex_digit(c)) return platform::make_err(name_error(text));
    }
    return platform::make_err(ansi256_error(text));
  }
  if (part_count != 3) return platform::make_err(rgb_error(text));
  std::array<std::uint8_t, 3> channels;
  for (std::size_t i = 0; i < 3; ++i) {
    // Each channel chooses its own base, so "0xff,128,0" gives Rgb(255, 128, 0).
    const auto number = parse_color_number(parts[i]);
    if (!number) return platform::make_err(rgb_error(text));
    channels[i] = *number;
  }
  return Color::rgb(channels[0], channels[1], channels[2]);
}

void Color::append_debug(std::string& out) const {
  switch (kind_) {
    case Kind::Named:
      out += kColorDebugNames[static_cast<std::size_t>(name_)];
      break;
    case Kind::Ansi256:
      out += "Ansi256(" + std::to_string(number_) + ")";
      break;
    case Kind::Rgb:
      out += "Rgb(" + std::to_string(red_) + ", " + std::to_string(green_) + ", " +
             std::to_string(blue_) + ")";
      break;
  }
}

std::string Color::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void ColorSpec::append_debug(std::string& out) const {
  const auto append_optional = [&out](const std::optional<Color>& color) {
    if (!color) {
      out += "None";
      return;
    }
    out += "Some(";
    color->append_debug(out);
    out += ")";
  };
  out += "ColorSpec { fg: ";
  append_optional(foreground);
  out += ", bg: ";
  append_optional(background);
  out += bold ? ", bold: true" : ", bold: false";
  out += intense ? ", intense: true" : ", intense: false";
  out += underline ? ", underline: true }" : ", underline: false }";
}

std::string ColorSpec::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

bool environment_allows_color(const std::optional<std::string>& term, bool no_color_present) {
  if (no_color_present) return false;
  return term.has_value() && *term != "dumb";
}

bool auto_color_allowed() {
  // Read once: every writer of the run makes the same choice, and no write
  // asks the environment again.
  static const bool allowed = environment_allows_color(platform::environment_variable("TERM"),
                                                       platform::environment_variable("NO_COLOR").has_value());
  return allowed;
}

std::size_t color_sequence(const ColorSpec& spec, std::span<char, kMaxColorSequenceLength> out) {
  // Without this return an empty spec would still write the reset.
  if (spec.is_empty()) return 0;
  // The appends below do no bounds check. The longest case, 4 + 4 + 4 + 19 + 19 = 50 bytes, fills
  // the span exactly, so a new attribute needs a larger kMaxColorSequenceLength.
  char* cursor = out.data();
  // Starting from a reset means that flags which are off need no codes of their own. A spec with
  // only `intense` set writes this reset and nothing more.
  append_text(kColorResetSequence, cursor);
  if (spec.bold) append_text("\x1b[1m", cursor);
  if (spec.underline) append_text("\x1b[4m", cursor);
  if (spec.foreground) append_color(*spec.foreground, false, spec.intense, cursor);
  if (spec.background) append_color(*spec.background, true, spec.intense, cursor);
  return static_cast<std::size_t>(cursor - out.data());
}

void append_color_sequence(const ColorSpec& spec, std::string& out) {
  std::array<char, kMaxColorSequenceLength> buffer;
  // The buffer starts uninitialised; only its first `length` bytes are written, so only those may
  // be copied.
  const std::size_t length = color_sequence(spec, buffer);
  out.append(buffer.data(), length);
}

}  // namespace zk::printer
