// Reads git's configuration for core.excludesFile with git's syntax: section
// headers, keys, quoted values with escapes, comments and continued lines.
#include "ignore/global_excludes.h"

#include <array>
#include <span>

#include "ignore/rule_set.h"
#include "platform/file.h"
#include "platform/process.h"

namespace zk::ignore {
namespace {

// Configuration bytes flow through a ConfigChars reader, which parse_excludes_file drives one
// character at a time. It lends the same reader to parse_section_header after a "[" and to
// parse_value after an "=", so each picks up exactly where the last stopped. global_excludes_path
// runs this parser over up to three files in rising order of precedence and home-expands the
// winner. build_global hands that path to build_global_from, which feeds the file to a copy of the
// builder and returns the rules together with the errors it kept.
bool is_config_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_key_char(int c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }
int to_lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The bytes of one file as git reads them: "\r\n" is one "\n", and the end
// reads as one final "\n" with `at_end` set.
class ConfigChars {
 public:
  // Only a view is held, so the bytes must outlive the reader. A byte-order mark is dropped at the
  // very start and nowhere else.
  explicit ConfigChars(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }
  // Reading past the end yields "\n" again on every call, so a loop that waits for a line end
  // always stops. `at_end` turns true on the first such call, not when the last real byte is
  // taken: for "a\n" that is the third call.
  int next() {
    if (position_ >= text_.size()) {
      at_end_ = true;
      return '\n';
    }
    // Going through unsigned char keeps high bytes positive: 0xE9 comes back as 233 rather than a
    // negative number.
    const unsigned char c = static_cast<unsigned char>(text_[position_++]);
    if (c == '\r' && position_ < text_.size() && text_[position_] == '\n') {
      ++position_;
      return '\n';
    }
    return c;
  }
  bool at_end() const { return at_end_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool at_end_ = false;
};

// A value after "=": white space outside quotes trimmed at both ends and
// kept as single spaces inside, "#" and ";" outside quotes start a comment,
// a backslash escapes "\"", "\\", "n", "t", "b" or the line end. None for
// an unknown escape or a quote left open at the line end.
std::optional<std::string> parse_value(ConfigChars& chars) {
  std::string value;
  bool quoted = false;
  bool comment = false;
  // Blanks seen but not yet written. They are added only once another character follows, which
  // drops trailing ones: in "/a \t b  " three are written before "b" and the last two never are.
  std::size_t spaces = 0;
  for (;;) {
    int c = chars.next();
    if (c == '\n') {
      if (quoted) return std::nullopt;
      return value;
    }
    // Tested before the backslash case, so a backslash that ends a comment does not continue the
    // line.
    if (comment) continue;
    if (is_config_space(c) && !quoted) {
      if (!value.empty()) ++spaces;
      continue;
    }
    if (!quoted && (c == ';' || c == '#')) {
      comment = true;
      continue;
    }
    // This also runs ahead of a backslash, so blanks before a continued line end are kept.
    value.append(spaces, ' ');
    spaces = 0;
    if (c == '\\') {
      c = chars.next();
      switch (c) {
        case '\n':
          // A backslash before the end of the bytes finishes the value, while one before a real
          // line end joins the next line to it. Both arrive as "\n", and only `at_end` tells them
          // apart.
          if (chars.at_end()) return quoted ? std::nullopt : std::optional<std::string>(value);
          continue;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'n': c = '\n'; break;
        case '\\':
        case '"': break;
        default: return std::nullopt;
      }
      value.push_back(static_cast<char>(c));
      continue;
    }
    // Quotes switch the mode and are not stored, so quoted and bare pieces join: /a" b"c gives "/a
    // bc".
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    value.push_back(static_cast<char>(c));
  }
}

// The rest of a section header after "[": the lower-case name, with
// "." and the subsection for `[name "sub"]`; none for a malformed header.
std::optional<std::string> parse_section_header(ConfigChars& chars) {
  std::string name;
  for (;;) {
    const int c = chars.next();
    if (chars.at_end()) return std::nullopt;
    if (c == ']') return name;
    if (is_config_space(c)) break;
    if (!is_key_char(c) && c != '.') return std::nullopt;
    name.push_back(static_cast<char>(to_lower(c)));
  }
  // An extended header: blanks, then a quoted subsection, then "]".
  int c = chars.next();
  while (c == ' ' || c == '\t') c = chars.next();
  if (c != '"') return std::nullopt;
  // `[core "x"]` becomes "core.x", the same text as `[core.x]`, and even `[core ""]` becomes
  // "core.". None of them equals "core", so their keys do not count.
  name.push_back('.');
  for (;;) {
    c = chars.next();
    if (c == '\n') return std::nullopt;
    if (c == '"') break;
    // The byte after a backslash is taken literally, so an escaped quote does not close the
    // subsection. Unlike the section name, its case is kept.
    if (c == '\\') {
      c = chars.next();
      if (c == '\n') return std::nullopt;
    }
    name.push_back(static_cast<char>(c));
  }
  if (chars.next() != ']') return std::nullopt;
  return name;
}

// The whole of a file that opens as a regular file; none otherwise.
std::optional<std::string> read_regular_file(const std::string& path) {
  platform::Result<std::optional<platform::File>, platform::IoError> opened =
      platform::File::open_regular_read_only(path);
  if (!opened.ok() || !opened.value().has_value()) return std::nullopt;
  platform::File file = std::move(*std::move(opened).value());
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    platform::Result<std::size_t, platform::IoError> read = file.read(std::span<char>(buffer));
    // A failure midway discards what was read, so a truncated text is never parsed as if it were
    // the whole file.
    if (!read.ok()) return std::nullopt;
    if (read.value() == 0) return text;
    text.append(buffer.data(), read.value());
  }
}

std::optional<std::string> non_empty_variable(std::string_view name) {
  std::optional<std::string> value = platform::environment_variable(name);
  if (value.has_value() && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> home_directory() {
  std::optional<std::string> home = non_empty_variable("HOME");
  if (home.has_value()) return home;
  return platform::user_database_home_directory();
}

std::optional<std::string> configuration_directory() {
  std::optional<std::string> configured = non_empty_variable("XDG_CONFIG_HOME");
  if (configured.has_value()) return configured;
  std::optional<std::string> home = home_directory();
  if (!home.has_value()) return std::nullopt;
  return *home + "/.config";
}

std::string expand_home(std::string_view text, const std::optional<std::string>& home) {
  if (!home.has_value() || text.empty() || text[0] != '~') return std::string(text);
  // The bare "~" must be handled before text[1] is looked at. Below, substr(1) keeps the slash, so
  // "~/x" with home "/h" gives "/h/x".
  if (text.size() == 1) return *home;
  if (text[1] != '/') return std::string(text);
  return *home + std::string(text.substr(1));
}

std::string expand_home(std::string_view text) { return expand_home(text, home_directory()); }

std::optional<std::string> parse_excludes_file(std::string_view bytes) {
  ConfigChars chars(bytes);
  std::optional<std::string> found;
  // False until a header says otherwise, so keys before the first section are parsed but not
  // counted.
  bool in_core = false;
  bool comment = false;
  for (;;) {
    int c = chars.next();
    if (c == '\n') {
      if (chars.at_end()) return found;
      comment = false;
      continue;
    }
    if (comment || is_config_space(c)) continue;
    if (c == '#' || c == ';') {
      comment = true;
      continue;
    }
    if (c == '[') {
      std::optional<std::string> section = parse_section_header(chars);
      if (!section.has_value()) return found;
      in_core = *section == "core";
      continue;
    }
    if (!is_alpha(c)) return found;
    std::string key(1, static_cast<char>(to_lower(c)));
    for (;;) {
      c = chars.next();
      if (chars.at_end() || !is_key_char(c)) break;
      key.push_back(static_cast<char>(to_lower(c)));
    }
    while (c == ' ' || c == '\t') c = chars.next();
    if (c == '\n') {
      // A key without "=" is a boolean: no path.
      if (chars.at_end()) return found;
      continue;
    }
    if (c != '=') return found;
    // Values of other keys and sections are parsed too, since quotes, continuations and bad
    // escapes decide where the next line starts or whether reading stops.
    std::optional<std::string> value = parse_value(chars);
    if (!value.has_value()) return found;
    if (in_core && key == "excludesfile") found = std::move(value);
    if (chars.at_end()) return found;
  }
}

std::optional<std::string> global_excludes_path() {
  const std::optional<std::string> home = home_directory();
  const std::optional<std::string> config_dir = configuration_directory();
  std::optional<std::string> files[3];
  // The order of the array is the precedence: a later file's value replaces an earlier one's.
  files[0] = non_empty_variable("GIT_CONFIG_SYSTEM").value_or("/etc/gitconfig");
  std::optional<std::string> global = non_empty_variable("GIT_CONFIG_GLOBAL");
  if (global.has_value()) {
    files[1] = std::move(global);
  } else {
    if (config_dir.has_value()) files[1] = *config_dir + "/git/config";
    if (home.has_value()) files[2] = *home + "/.gitconfig";
  }
  std::optional<std::string> value;
  for (const std::optional<std::string>& file : files) {
    if (!file.has_value()) continue;
    std::optional<std::string> text = read_regular_file(*file);
    if (!text.has_value()) continue;
    std::optional<std::string> found = parse_excludes_file(*text);
    // A file without a value leaves the earlier one standing, but an empty value is still a value
    // and replaces it.
    if (found.has_value()) value = std::move(found);
  }
  if (value.has_value()) {
    // Returning here keeps an empty setting from falling through to the default path below.
    if (value->empty()) return std::nullopt;
    return expand_home(*value, home);
  }
  if (!config_dir.has_value()) return std::nullopt;
  return *config_dir + "/git/ignore";
}

GlobalRuleSet IgnoreRuleSetBuilder::build_global() const { return build_global_from(global_excludes_path()); }

GlobalRuleSet IgnoreRuleSetBuilder::build_global_from(const std::optional<std::string>& path) const {
  if (!path.has_value()) return {IgnoreRuleSet::empty(), std::nullopt};
  platform::Result<std::optional<platform::File>, platform::IoError> opened =
      platform::File::open_regular_read_only(*path);
  if (!opened.ok() || !opened.value().has_value()) return {IgnoreRuleSet::empty(), std::nullopt};
  platform::File file = std::move(*std::move(opened).value());
  // The method is const, so the file's rules go into a copy and the same builder can serve further
  // builds.
  IgnoreRuleSetBuilder builder = *this;
  PartialErrorList errors;
  errors.push_unless_io(builder.add_from_reader(*path, file));
  platform::Result<IgnoreRuleSet, IgnoreError> built = builder.build();
  if (built.ok()) return {std::move(built).value(), std::move(errors).into_error()};
  errors.push(std::move(built).error());
  return {IgnoreRuleSet::empty(), std::move(errors).into_error()};
}

}  // namespace zk::ignore
