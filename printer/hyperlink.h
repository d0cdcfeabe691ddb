// Hyperlink formats: the template language, its errors and aliases, and the
// shared hyperlink settings of the printers.
//
// A format is literal text with the variables {path}, {line}, {column},
// {host} and {wslprefix}; "{{" and "}}" stand for literal braces. It must
// hold {path}, may hold {column} only together with {line}, and must start
// with a URL scheme ("[0-9A-Za-z+-.]+:"). A format that is exactly the name
// of an alias stands for the alias's format; the empty format (and the
// alias "none") means no hyperlinks. Parsing scans the text once; templates
// and settings are immutable values, settings shared by reference.
//
// A link is rendered from a template, the environment and the values of one
// link: the link form of the file's path (its canonical absolute path,
// percent-encoded), and a line and column (1 when unknown). The host and
// the WSL prefix come from outside the program (a host name program's
// output), so every byte of them outside the URL host-name set is
// percent-encoded: a control byte can never end the terminal's link
// sequence early.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace zk::printer {

// One piece of a template: literal bytes or a variable.
struct HyperlinkPart {
  enum class Kind : std::uint8_t { Text, Host, WslPrefix, Path, Line, Column };

  Kind kind;
  // The literal bytes of a Text part; empty for variables.
  std::string text;

  static HyperlinkPart literal(std::string text) { return {Kind::Text, std::move(text)}; }
  static HyperlinkPart variable(Kind kind) { return {kind, {}}; }

  friend bool operator==(const HyperlinkPart&, const HyperlinkPart&) = default;

  // Text("file://"), Host, WslPrefix, Path, Line or Column.
  std::string debug() const;
  void append_debug(std::string& out) const;
};

// Why a format did not parse.
class HyperlinkFormatError {
 public:
  enum class Kind : std::uint8_t {
    NoVariables,
    NoPathVariable,
    NoLineVariable,
    InvalidVariable,
    InvalidScheme,
    InvalidCloseVariable,
    UnclosedVariable,
  };

  explicit HyperlinkFormatError(Kind kind, std::string variable = {})
      : kind_(kind), variable_(std::move(variable)) {}

  Kind kind() const { return kind_; }
  // The offending name of an InvalidVariable error.
  const std::string& variable() const { return variable_; }

  // The message shown to the user.
  std::string display() const;
  // "HyperlinkFormatError { kind: InvalidVariable(\"Path\") }" and the like.
  std::string debug() const;
  void append_debug(std::string& out) const;

  friend bool operator==(const HyperlinkFormatError&, const HyperlinkFormatError&) = default;

 private:
  Kind kind_;
  std::string variable_;
};

// A parsed format: its parts in order. The empty template writes no links.
class HyperlinkTemplate {
 public:
  // The empty template.
  HyperlinkTemplate() = default;

  // Parses a format or an alias name (exact, case-sensitive).
  static platform::Result<HyperlinkTemplate, HyperlinkFormatError> parse(std::string_view text);

  const std::vector<HyperlinkPart>& parts() const { return parts_; }
  bool is_empty() const { return parts_.empty(); }
  // True when a {line} part is present.
  bool uses_line() const { return uses_line_; }

  friend bool operator==(const HyperlinkTemplate&, const HyperlinkTemplate&) = default;

  // "HyperlinkTemplate { parts: [Text(\"file://\"), Path], uses_line: false }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  std::vector<HyperlinkPart> parts_;
  bool uses_line_ = false;
};

// One built-in alias: its name and its format.
struct HyperlinkAlias {
  std::string_view name;
  std::string_view format;
};

// The ten aliases, sorted by name.
std::span<const HyperlinkAlias> hyperlink_aliases();

// The format of the alias named exactly `name`, or none.
std::optional<std::string_view> find_hyperlink_alias(std::string_view name);

// The values of the {host} and {wslprefix} variables; both absent at first.
class HyperlinkEnv {
 public:
  HyperlinkEnv() = default;

  // Replaces the host name.
  void set_host(std::optional<std::string> host) { host_ = std::move(host); }
  const std::optional<std::string>& host() const { return host_; }
  // Nothing in the program sets it; {wslprefix} renders empty.
  const std::optional<std::string>& wsl_prefix() const { return wsl_prefix_; }

  friend bool operator==(const HyperlinkEnv&, const HyperlinkEnv&) = default;

 private:
  std::optional<std::string> host_;
  std::optional<std::string> wsl_prefix_;
};

// The link form of a file's path: its canonical absolute path, which starts
// with "/", with every byte but ASCII letters, digits, "-", ".", "/", ":",
// "_", "~" and the bytes of non-ASCII UTF-8 written as "%" and two
// upper-case hexadecimal digits (a backslash, an ordinary file-name byte,
// becomes %5C).
class HyperlinkPath {
 public:
  // The link form of `path`, resolved through the file system; none when it
  // cannot be resolved (missing, access denied) or its canonical form is not
  // valid UTF-8.
  static std::optional<HyperlinkPath> from_path(std::string_view path);
  // The link form of an already canonical absolute path; none when it is not
  // valid UTF-8 or does not start with "/".
  static std::optional<HyperlinkPath> from_canonical(std::string_view canonical);

  std::string_view bytes() const { return bytes_; }

  friend bool operator==(const HyperlinkPath&, const HyperlinkPath&) = default;

 private:
  explicit HyperlinkPath(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// What one link is rendered from.
struct HyperlinkValues {
  const HyperlinkPath& path;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
};

// Appends `text` with every byte outside the URL host-name set (ASCII
// letters, digits, "-", ".", "_", "~" and "!$&'()*+,;=") percent-encoded in
// upper-case hexadecimal.
void append_host_encoded(std::string_view text, std::string& out);

// The printers' hyperlink settings: a template and an environment, immutable
// and shared by every copy (copies share one record).
class HyperlinkSettings {
 public:
  // The empty template with an empty environment.
  HyperlinkSettings();
  HyperlinkSettings(HyperlinkEnv env, HyperlinkTemplate format);

  const HyperlinkTemplate& format() const { return shared_->format; }
  const HyperlinkEnv& env() const { return shared_->env; }

  // Renders the link of `values` into `out` (cleared first): literal text as
  // it is, the host and WSL prefix host-encoded (nothing when absent), the
  // link path, and the line and column in decimal (1 when absent).
  void render(const HyperlinkValues& values, std::string& out) const;

 private:
  struct Shared {
    HyperlinkEnv env;
    HyperlinkTemplate format;
  };
  std::shared_ptr<const Shared> shared_;
};

}  // namespace zk::printer
