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

// The printers' hyperlink settings: a template and an environment, immutable
// and shared by every copy (copies share one record).
class HyperlinkSettings {
 public:
  // The empty template with an empty environment.
  HyperlinkSettings();
  HyperlinkSettings(HyperlinkEnv env, HyperlinkTemplate format);

  const HyperlinkTemplate& format() const { return shared_->format; }
  const HyperlinkEnv& env() const { return shared_->env; }

 private:
  struct Shared {
    HyperlinkEnv env;
    HyperlinkTemplate format;
  };
  std::shared_ptr<const Shared> shared_;
};

}  // namespace zk::printer
