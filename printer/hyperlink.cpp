// Hyperlink formats: the parser, the checks of a parsed template, the alias
// table, link paths, rendering and the shared settings.
#include "printer/hyperlink.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/path.h"
#include "platform/debug_text.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::printer {

namespace {

// Sorted by name: the lookup is a binary search.
constexpr std::array<HyperlinkAlias, 10> kAliases = {{
    {"default", "file://{path}"},
    {"file", "file://{host}{path}"},
    {"grep+", "grep+://{path}:{line}"},
    {"kitty", "file://{host}{path}#{line}"},
    {"macvim", "mvim://open?url=file://{path}&line={line}&column={column}"},
    {"none", ""},
    {"textmate", "txmt://open?url=file://{path}&line={line}&column={column}"},
    {"vscode", "vscode://file{path}:{line}:{column}"},
    {"vscode-insiders", "vscode-insiders://file{path}:{line}:{column}"},
    {"vscodium", "vscodium://file{path}:{line}:{column}"},
}};

// The match is exact: "Path" or an empty name gives none, which the parser reports as an invalid
// variable.
std::optional<HyperlinkPart::Kind> variable_kind(std::string_view name) {
  if (name == "host") return HyperlinkPart::Kind::Host;
  if (name == "wslprefix") return HyperlinkPart::Kind::WslPrefix;
  if (name == "path") return HyperlinkPart::Kind::Path;
  if (name == "line") return HyperlinkPart::Kind::Line;
  if (name == "column") return HyperlinkPart::Kind::Column;
  return std::nullopt;
}

// Digits and punctuation are accepted in any position, the first included.
bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The first part is literal text whose piece before its first ':' is a
// non-empty run of scheme characters.
bool starts_with_scheme(const std::vector<HyperlinkPart>& parts) {
  // The parser joins neighbouring literal text into one part, so the first part holds everything
  // before the first variable. A format such as "{host}://{path}" fails here because it opens with
  // a variable.
  if (parts.empty() || parts.front().kind != HyperlinkPart::Kind::Text) return false;
  const std::string_view text = parts.front().text;
  const std::size_t colon = text.find(':');
  // A colon at position 0 means an empty scheme, as in "://{path}".
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_character);
}

std::string_view kind_name(HyperlinkFormatError::Kind kind) {
  switch (kind) {
    case HyperlinkFormatError::Kind::NoVariables: return "NoVariables";
    case HyperlinkFormatError::Kind::NoPathVariable: return "NoPathVariable";
    case HyperlinkFormatError::Kind::NoLineVariable: return "NoLineVariable";
    case HyperlinkFormatError::Kind::InvalidVariable: return "InvalidVariable";
    case HyperlinkFormatError::Kind::InvalidScheme: return "InvalidScheme";
    case HyperlinkFormatError::Kind::InvalidCloseVariable: return "InvalidCloseVariable";
    case HyperlinkFormatError::Kind::UnclosedVariable: return "UnclosedVariable";
  }
  return "NoVariables";
}

bool is_ascii_alphanumeric(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// "%", "?" and "#" are not kept, so a file name cannot start a query or a fragment, or pass for an
// escape. Bytes from 0x80 up stay as they are, which is why from_canonical checks the UTF-8 first.
bool stays_in_link_path(std::uint8_t byte) {
  return is_ascii_alphanumeric(byte) || byte >= 0x80 || byte == '-' || byte == '.' || byte == '/' || byte == ':' ||
         byte == '_' || byte == '~';
}

// "%" is not kept, so a text that is already encoded gets encoded again: "a%20" becomes "a%2520".
// Unlike in link paths, "/", ":" and non-ASCII bytes are encoded too.
bool stays_in_host(std::uint8_t byte) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=";
  return is_ascii_alphanumeric(byte) || kKept.find(static_cast<char>(byte)) != std::string_view::npos;
}

template <typename Stays>
void append_percent_encoded(std::string_view text, Stays stays, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and index
    // outside kHex.
    const auto byte = static_cast<std::uint8_t>(c);
    if (stays(byte)) {
      out += c;
    } else {
      out += '%';
      // The high half comes first: a backslash is 0x5C, so 5 and 12 give "%5C".
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

void append_decimal(std::uint64_t value, std::string& out) {
  // The largest 64-bit value has exactly 20 digits, so the conversion cannot run out of room and
  // its error code needs no check.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void append_host_encoded(std::string_view text, std::string& out) { append_percent_encoded(text, stays_in_host, out); }

// Symbolic links are resolved first, so the link names the real file. The reason for a failure is
// dropped, and the caller only learns that there is no link form.
std::optional<HyperlinkPath> HyperlinkPath::from_path(std::string_view path) {
  auto canonical = platform::realpath(path);
  if (!canonical.ok()) return std::nullopt;
  return from_canonical(canonical.value());
}

std::optional<HyperlinkPath> HyperlinkPath::from_canonical(std::string_view canonical) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(canonical.data()),
                                            canonical.size());
  // The test for empty must come first, since front() on an empty view is undefined.
  if (canonical.empty() || canonical.front() != '/' || !regex::syntax::utf8::is_valid_utf8(bytes)) {
    return std::nullopt;
  }
  // The canonical form already starts with the one slash the link formats
  // expect, so nothing is removed or added before encoding.
  std::string encoded;
  // A lower bound only, as an encoded byte takes three: "/a b" grows from 4 to 6 bytes.
  encoded.reserve(canonical.size());
  append_percent_encoded(canonical, stays_in_link_path, encoded);
  return HyperlinkPath(std::move(encoded));
}

std::span<const HyperlinkAlias> hyperlink_aliases() { return kAliases; }

// The returned view points into the static table, so it stays valid for the whole program. A new
// alias must go in at its sorted place, or the search may miss it.
std::optional<std::string_view> find_hyperlink_alias(std::string_view name) {
  const auto found = std::lower_bound(kAliases.begin(), kAliases.end(), name,
                                      [](const HyperlinkAlias& alias, std::string_view key) {
                                        return alias.name < key;
                                      });
  // The search stops at the first name not less than the key, which may be another alias: "filex"
  // lands on "grep+", and "zed" runs past the end.
  if (found == kAliases.end() || found->name != name) return std::nullopt;
  return found->format;
}

// Scans left to right, gathering literal bytes and cutting them off at each variable, then checks
// the parts as a whole. A syntax error therefore wins over a missing variable or scheme.
platform::Result<HyperlinkTemplate, HyperlinkFormatError> HyperlinkTemplate::parse(std::string_view text) {
  using Kind = HyperlinkFormatError::Kind;
  // An alias format goes through the same scan and checks as one typed in full. The replacement
  // happens once, so an alias cannot name another alias.
  if (const auto alias = find_hyperlink_alias(text)) text = *alias;

  HyperlinkTemplate result;
  std::string literal;
  const auto flush_literal = [&]() {
    if (!literal.empty()) result.parts_.push_back(HyperlinkPart::literal(std::move(literal)));
    // A moved-from string has an unspecified value, so it must be cleared before more text is
    // gathered.
    literal.clear();
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      // The doubled brace is tested before a variable is looked for, so "{{path}}" yields the
      // literal text "{path}", while "{{{path}" yields "{" followed by the path variable.
      if (i + 1 < text.size() && text[i + 1] == '{') {
        literal += '{';
        i += 2;
        continue;
      }
      // The name runs to the nearest closing brace, whatever lies between: "{}" has an empty name
      // and "{a{path}" has the name "a{path", both invalid.
      const std::size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) return platform::make_err(HyperlinkFormatError(Kind::UnclosedVariable));
      const std::string_view name = text.substr(i + 1, close - i - 1);
      const auto kind = variable_kind(name);
      if (!kind) return platform::make_err(HyperlinkFormatError(Kind::InvalidVariable, std::string(name)));
      // The pending text must go in before the variable to keep the parts in order.
      flush_literal();
      result.parts_.push_back(HyperlinkPart::variable(*kind));
      i = close + 1;
    } else if (c == '}') {
      // Closing braces of variables are consumed above, so one seen here stands alone or doubled:
      // in "{path}}}" the last two make a literal "}".
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal += '}';
        i += 2;
        continue;
      }
      return platform::make_err(HyperlinkFormatError(Kind::InvalidCloseVariable));
    } else {
      literal += c;
      ++i;
    }
  }
  flush_literal();
  // The empty format and the alias "none" must leave here, as the checks below would reject them
  // for having no variables.
  if (text.empty()) return result;

  bool has_variable = false;
  bool has_path = false;
  bool has_line = false;
  bool has_column = false;
  for (const HyperlinkPart& part : result.parts_) {
    has_variable |= part.kind != HyperlinkPart::Kind::Text;
    has_path |= part.kind == HyperlinkPart::Kind::Path;
    has_line |= part.kind == HyperlinkPart::Kind::Line;
    has_column |= part.kind == HyperlinkPart::Kind::Column;
  }
  // The order of the checks decides which error is reported: "foo" has no variables, "{line}" has
  // no path, and "{path}" fails only for its scheme.
  if (!has_variable) return platform::make_err(HyperlinkFormatError(Kind::NoVariables));
  if (!has_path) return platform::make_err(HyperlinkFormatError(Kind::NoPathVariable));
  if (has_column && !has_line) return platform::make_err(HyperlinkFormatError(Kind::NoLineVariable));
  if (!starts_with_scheme(result.parts_)) return platform::make_err(HyperlinkFormatError(Kind::InvalidScheme));
  result.uses_line_ = has_line;
  return result;
}

// Appends rather than returns, so the template's debug form can gather all its parts in one
// string.
void HyperlinkPart::append_debug(std::string& out) const {
  switch (kind) {
    case Kind::Text:
      out += "Text(";
      platform::append_debug_quoted(text, out);
      out += ')';
      break;
    case Kind::Host: out += "Host"; break;
    case Kind::WslPrefix: out += "WslPrefix"; break;
    case Kind::Path: out += "Path"; break;
    case Kind::Line: out += "Line"; break;
    case Kind::Column: out += "Column"; break;
  }
}

std::string HyperlinkPart::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void HyperlinkTemplate::append_debug(std::string& out) const {
  out += "HyperlinkTemplate { parts: [";
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (i > 0) out += ", ";
    parts_[i].append_debug(out);
  }
  out += uses_line_ ? "], uses_line: true }" : "], uses_line: false }";
}

std::string HyperlinkTemplate::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

std::string HyperlinkFormatError::display() const {
  switch (kind_) {
    case Kind::NoVariables: {
      // The names are read from the alias table, so the message follows any change to it.
      std::string message =
          "at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: ";
      for (std::size_t i = 0; i < kAliases.size(); ++i) {
        if (i > 0) message += ", ";
        message += kAliases[i].name;
      }
      return message;
    }
    case Kind::NoPathVariable:
      return "the {path} variable is required in a hyperlink format";
    case Kind::NoLineVariable:
      return "the hyperlink format contains a {column} variable, but no {line} variable is present";
    case Kind::InvalidVariable:
      // These names are written by hand and must be kept in step with variable_kind.
      return "invalid hyperlink format variable: '" + variable_ +
             "', choose from: path, line, column, host, wslprefix";
    case Kind::InvalidScheme:
      return "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:";
    case Kind::InvalidCloseVariable:
      return "unopened variable: found '}' without a corresponding '{' preceding it";
    case Kind::UnclosedVariable:
      return "unclosed variable: found '{' without a corresponding '}' following it";
  }
  // Reached only with a value outside the enumeration.
  return {};
}

void HyperlinkFormatError::append_debug(std::string& out) const {
  out += "HyperlinkFormatError { kind: ";
  out += kind_name(kind_);
  if (kind_ == Kind::InvalidVariable) {
    out += '(';
    platform::append_debug_quoted(variable_, out);
    out += ')';
  }
  out += " }";
}

std::string HyperlinkFormatError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void HyperlinkSettings::render(const HyperlinkValues& values, std::string& out) const {
  out.clear();
  const HyperlinkEnv& env = shared_->env;
  for (const HyperlinkPart& part : shared_->format.parts()) {
    switch (part.kind) {
      case HyperlinkPart::Kind::Text: out += part.text; break;
      case HyperlinkPart::Kind::Host:
        if (env.host()) append_host_encoded(*env.host(), out);
        break;
      case HyperlinkPart::Kind::WslPrefix:
        if (env.wsl_prefix()) append_host_encoded(*env.wsl_prefix(), out);
        break;
      // The path was encoded when its HyperlinkPath was made; encoding it again would turn "%20"
      // into "%2520".
      case HyperlinkPart::Kind::Path: out += values.path.bytes(); break;
      case HyperlinkPart::Kind::Line: append_decimal(values.line.value_or(1), out); break;
      case HyperlinkPart::Kind::Column: append_decimal(values.column.value_or(1), out); break;
    }
  }
}

// Even the default settings allocate a record, which lets format(), env() and render() use the
// pointer without a null check.
HyperlinkSettings::HyperlinkSettings() : shared_(std::make_shared<const Shared>()) {}

// Both values move into one constant record, so different settings need a new object and existing
// copies do not change.
HyperlinkSettings::HyperlinkSettings(HyperlinkEnv env, HyperlinkTemplate format)
    : shared_(std::make_shared<const Shared>(Shared{std::move(env), std::move(format)})) {}

}  // namespace zk::printer
