// Hyperlink formats: the parts of accepted formats and aliases, every error
// kind with its exact message and debug form, and the shared settings.
#include "printer/hyperlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zk::printer {
namespace {

using Kind = HyperlinkPart::Kind;

HyperlinkPart text(std::string t) { return HyperlinkPart::literal(std::move(t)); }
HyperlinkPart var(Kind kind) { return HyperlinkPart::variable(kind); }

std::string debug_of(const std::vector<HyperlinkPart>& parts) {
  std::string out = "[";
  for (const auto& part : parts) out += part.debug() + " ";
  return out + "]";
}

TEST(HyperlinkTemplate, ParsesFormatsAndAliases) {
  struct Case {
    std::string format;
    std::vector<HyperlinkPart> parts;
    bool uses_line;
  };
  const std::vector<Case> cases = {
      {"", {}, false},
      {"none", {}, false},
      {"default", {text("file://"), var(Kind::Path)}, false},
      {"file", {text("file://"), var(Kind::Host), var(Kind::Path)}, false},
      {"grep+", {text("grep+://"), var(Kind::Path), text(":"), var(Kind::Line)}, true},
      {"kitty", {text("file://"), var(Kind::Host), var(Kind::Path), text("#"), var(Kind::Line)}, true},
      {"macvim",
       {text("mvim://open?url=file://"), var(Kind::Path), text("&line="), var(Kind::Line), text("&column="),
        var(Kind::Column)},
       true},
      {"textmate",
       {text("txmt://open?url=file://"), var(Kind::Path), text("&line="), var(Kind::Line), text("&column="),
        var(Kind::Column)},
       true},
      {"vscode",
       {text("vscode://file"), var(Kind::Path), text(":"), var(Kind::Line), text(":"), var(Kind::Column)},
       true},
      {"vscode-insiders",
       {text("vscode-insiders://file"), var(Kind::Path), text(":"), var(Kind::Line), text(":"),
        var(Kind::Column)},
       true},
      {"vscodium",
       {text("vscodium://file"), var(Kind::Path), text(":"), var(Kind::Line), text(":"), var(Kind::Column)},
       true},
      {"x:{wslprefix}{path}", {text("x:"), var(Kind::WslPrefix), var(Kind::Path)}, false},
      {"a+b-c.d9:{path}{{x}}é", {text("a+b-c.d9:"), var(Kind::Path), text("{x}é")}, false},
      {"x:{{{path}}}", {text("x:{"), var(Kind::Path), text("}")}, false},
      // Alias names are exact: other spellings are formats.
      {"Default:{path}", {text("Default:"), var(Kind::Path)}, false},
  };
  for (const Case& c : cases) {
    const auto parsed = HyperlinkTemplate::parse(c.format);
    ASSERT_TRUE(parsed.ok()) << "format '" << c.format << "': " << parsed.error().display();
    EXPECT_EQ(parsed.value().parts(), c.parts)
        << "format '" << c.format << "': expected " << debug_of(c.parts) << ", got " << parsed.value().debug();
    EXPECT_EQ(parsed.value().uses_line(), c.uses_line) << "format '" << c.format << "'";
    EXPECT_EQ(parsed.value().is_empty(), c.parts.empty()) << "format '" << c.format << "'";
  }
}

TEST(HyperlinkTemplate, ErrorKindsTextsAndDebugForms) {
  using E = HyperlinkFormatError::Kind;
  const std::string no_variables =
      "at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: "
      "default, file, grep+, kitty, macvim, none, textmate, vscode, vscode-insiders, vscodium";
  const std::string scheme = "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:";
  struct Case {
    std::string format;
    E kind;
    std::string display;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {"file://", E::NoVariables, no_variables, "HyperlinkFormatError { kind: NoVariables }"},
      {"x:{{y}}", E::NoVariables, no_variables, "HyperlinkFormatError { kind: NoVariables }"},
      {"x:{line}", E::NoPathVariable, "the {path} variable is required in a hyperlink format",
       "HyperlinkFormatError { kind: NoPathVariable }"},
      {"x:{column}{path}", E::NoLineVariable,
       "the hyperlink format contains a {column} variable, but no {line} variable is present",
       "HyperlinkFormatError { kind: NoLineVariable }"},
      {"x:{Path}", E::InvalidVariable,
       "invalid hyperlink format variable: 'Path', choose from: path, line, column, host, wslprefix",
       "HyperlinkFormatError { kind: InvalidVariable(\"Path\") }"},
      {"x:{}{path}", E::InvalidVariable,
       "invalid hyperlink format variable: '', choose from: path, line, column, host, wslprefix",
       "HyperlinkFormatError { kind: InvalidVariable(\"\") }"},
      {"x:{pa{th}", E::InvalidVariable,
       "invalid hyperlink format variable: 'pa{th', choose from: path, line, column, host, wslprefix",
       "HyperlinkFormatError { kind: InvalidVariable(\"pa{th\") }"},
      {"{path}", E::InvalidScheme, scheme, "HyperlinkFormatError { kind: InvalidScheme }"},
      {"x{{y}}:{path}", E::InvalidScheme, scheme, "HyperlinkFormatError { kind: InvalidScheme }"},
      {":{path}", E::InvalidScheme, scheme, "HyperlinkFormatError { kind: InvalidScheme }"},
      {"file{path}:", E::InvalidScheme, scheme, "HyperlinkFormatError { kind: InvalidScheme }"},
      {"a b:{path}", E::InvalidScheme, scheme, "HyperlinkFormatError { kind: InvalidScheme }"},
      {"x:}{path}", E::InvalidCloseVariable,
       "unopened variable: found '}' without a corresponding '{' preceding it",
       "HyperlinkFormatError { kind: InvalidCloseVariable }"},
      {"x:{path}}", E::InvalidCloseVariable,
       "unopened variable: found '}' without a corresponding '{' preceding it",
       "HyperlinkFormatError { kind: InvalidCloseVariable }"},
      {"x:{path", E::UnclosedVariable, "unclosed variable: found '{' without a corresponding '}' following it",
       "HyperlinkFormatError { kind: UnclosedVariable }"},
      // Scanning errors come before the checks of the parts.
      {"{line}}", E::InvalidCloseVariable,
       "unopened variable: found '}' without a corresponding '{' preceding it",
       "HyperlinkFormatError { kind: InvalidCloseVariable }"},
  };
  for (const Case& c : cases) {
    const auto parsed = HyperlinkTemplate::parse(c.format);
    ASSERT_FALSE(parsed.ok()) << "format '" << c.format << "': expected an error, got " << parsed.value().debug();
    EXPECT_EQ(parsed.error().kind(), c.kind) << "format '" << c.format << "': " << parsed.error().debug();
    EXPECT_EQ(parsed.error().display(), c.display) << "format '" << c.format << "'";
    EXPECT_EQ(parsed.error().debug(), c.debug) << "format '" << c.format << "'";
  }
}

TEST(HyperlinkAliases, SortedTableAndExactLookup) {
  const auto aliases = hyperlink_aliases();
  ASSERT_EQ(aliases.size(), 10u);
  EXPECT_TRUE(std::is_sorted(aliases.begin(), aliases.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  for (const auto& alias : aliases) {
    EXPECT_EQ(find_hyperlink_alias(alias.name), alias.format) << alias.name;
  }
  EXPECT_EQ(find_hyperlink_alias("VSCODE"), std::nullopt);
  EXPECT_EQ(find_hyperlink_alias("vscode-"), std::nullopt);
  EXPECT_EQ(find_hyperlink_alias(""), std::nullopt);
}

TEST(HyperlinkSettings, SharedRecordAndEnvironment) {
  const HyperlinkSettings empty;
  EXPECT_TRUE(empty.format().is_empty());
  EXPECT_EQ(empty.env().host(), std::nullopt);
  EXPECT_EQ(empty.env().wsl_prefix(), std::nullopt);

  HyperlinkEnv env;
  env.set_host(std::string("box"));
  const HyperlinkSettings settings(env, HyperlinkTemplate::parse("file").value());
  const HyperlinkSettings copy = settings;
  EXPECT_EQ(&copy.format(), &settings.format()) << "copies share one record";
  EXPECT_EQ(copy.env().host(), std::optional<std::string>("box"));
  env.set_host(std::nullopt);
  EXPECT_EQ(env.host(), std::nullopt);
  EXPECT_EQ(settings.env().host(), std::optional<std::string>("box"));
}

}  // namespace
}  // namespace zk::printer
