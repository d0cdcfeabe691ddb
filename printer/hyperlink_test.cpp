// Hyperlink formats: the parts of accepted formats and aliases, every error
// kind with its exact message and debug form, the shared settings, link
// paths (ASCII names held against Python's quoting of the resolved path),
// the rendering of every alias and of a host holding control bytes, and the
// link sequences the hyperlink writer starts and ends.
#include "printer/hyperlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printer/hyperlink_writer.h"
#include "printer/print_buffer.h"
#include "printer/printable_path.h"
#include "printer/testing/json_check.h"
#include "printer/testing/sink_events.h"
#include "printer/testing/temp_dir.h"

namespace zk::printer {
namespace {

using Kind = HyperlinkPart::Kind;

HyperlinkPart text(std::string t) { return HyperlinkPart::literal(std::move(t)); }
HyperlinkPart var(Kind kind) { return HyperlinkPart::variable(kind); }

// Puts a space after each part, the last one included. The result serves failure messages and is
// not compared with the template's own debug form.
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
  // Doubled braces stand for one literal brace, and neighbouring literal text is joined into one
  // part. In `x:{{{path}}}` the first two braces add `{` to `x:`, `{path}` becomes the variable,
  // and the closing pair gives `}`, so three parts come out. The empty format and `none` both give
  // a template without parts.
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
    // Stops the test on a failed parse, since the checks below read the value.
    ASSERT_TRUE(parsed.ok()) << "format '" << c.format << "': " << parsed.error().display();
    EXPECT_EQ(parsed.value().parts(), c.parts)
        << "format '" << c.format << "': expected " << debug_of(c.parts) << ", got " << parsed.value().debug();
    EXPECT_EQ(parsed.value().uses_line(), c.uses_line) << "format '" << c.format << "'";
    EXPECT_EQ(parsed.value().is_empty(), c.parts.empty()) << "format '" << c.format << "'";
  }
}

TEST(HyperlinkTemplate, ErrorKindsTextsAndDebugForms) {
  using E = HyperlinkFormatError::Kind;
  // The message lists the alias names in table order, so a new alias changes this text as well as
  // the count in the alias table test.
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
  // Each format reaches the error it is listed with because of where the parser looks. A variable
  // name runs to the next `}`, so `{pa{th}` is read as the name `pa{th`, and `{}` as an empty
  // name. The scheme must be complete in the first literal part: `file{path}:` fails because its
  // colon comes after the variable, and `x{{y}}:` because braces are no scheme characters.
  // `{line}}` lacks both a path and a scheme, yet the stray brace is reported, as scanning
  // finishes before the parts are checked.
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
  // `is_sorted` accepts equal neighbours. Two entries with one name but different formats would
  // instead fail the lookup loop below, which can return only one of the formats for that name.
  EXPECT_TRUE(std::is_sorted(aliases.begin(), aliases.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  for (const auto& alias : aliases) {
    EXPECT_EQ(find_hyperlink_alias(alias.name), alias.format) << alias.name;
  }
  // Lookup neither folds case nor accepts a prefix. The empty name is no alias either, although
  // the empty format parses to the same empty template as `none`.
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
  // Compares addresses and not contents, so a copy that duplicated the template would fail here
  // even with equal parts.
  EXPECT_EQ(&copy.format(), &settings.format()) << "copies share one record";
  EXPECT_EQ(copy.env().host(), std::optional<std::string>("box"));
  // Clearing the host in the local environment must not reach settings that were already built
  // from it, which still answer `box`.
  env.set_host(std::nullopt);
  EXPECT_EQ(env.host(), std::nullopt);
  EXPECT_EQ(settings.env().host(), std::optional<std::string>("box"));
}

TEST(HyperlinkPath, EncodesCanonicalPaths) {
  struct Case {
    std::string canonical;
    std::optional<std::string> link;
  };
  // Letters, digits, `-._~`, `/` and `:` stay, and so do the bytes of valid UTF-8 beyond ASCII.
  // Other ASCII bytes become `%` and two upper-case hex digits: a space, 0x20, gives `%20`, and a
  // literal `%` gives `%25`. A path that does not start with `/`, an empty one, and one that is
  // not UTF-8 have no link form.
  const std::vector<Case> cases = {
      {"/home/u/a b.txt", "/home/u/a%20b.txt"},
      {"/x/#%?.txt", "/x/%23%25%3F.txt"},
      {"/x/a\\b", "/x/a%5Cb"},
      {"/x/-._~:/AZaz09", "/x/-._~:/AZaz09"},
      {"/x/\x01\x1f\x7f\"<>", "/x/%01%1F%7F%22%3C%3E"},
      {"/x/\xc3\xa9t\xc3\xa9", "/x/\xc3\xa9t\xc3\xa9"},
      {"/", "/"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
      {"/x/\xe9t\xe9", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto link = HyperlinkPath::from_canonical(c.canonical);
    // The message below dereferences `link`, which is fine because it is evaluated only when the
    // expectation fails, and then a value is present.
    if (!c.link) {
      EXPECT_FALSE(link.has_value()) << "for " << testing::shown(c.canonical) << " expected no link form, got "
                                     << testing::shown(link->bytes());
      continue;
    }
    ASSERT_TRUE(link.has_value()) << "for " << testing::shown(c.canonical) << " expected " << *c.link;
    EXPECT_EQ(link->bytes(), *c.link) << "for " << testing::shown(c.canonical);
  }
}

TEST(HyperlinkPath, AsciiNamesMatchPythonQuotingOfTheResolvedPath) {
  // Probes for the interpreter through the shell and skips the test where it is absent, so a
  // machine without Python does not report a failure.
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  const testing::TempDir dir("zk_link_path_");
  const std::vector<std::string> names = {
      "plain.txt", "a b", "#hash", "100%", "q?x", "back\\slash", "quote'\"", "amp&=+;", "tilde~-_.",
      "(paren)[br]{brace}", "tab\tname", "comma,at@dollar$!", "colon:name", "star*", "\x01\x7f"};
  std::vector<std::string> inputs;
  for (const std::string& name : names) inputs.push_back(dir.write(name, "x"));
  std::filesystem::create_directory(dir.path() / "sub");
  // The relative target is resolved from the directory that holds the link, so `link` leads to
  // `plain.txt` beside it.
  std::filesystem::create_symlink("plain.txt", dir.path() / "link");
  // `here` points back at its own directory, so `here/here/#hash` must collapse to the plain path
  // of `#hash`.
  std::filesystem::create_symlink(".", dir.path() / "here");
  inputs.push_back((dir.path() / "link").string());
  // `sub` has to exist for the `..` step to lead anywhere. The resolved path contains neither of
  // the two.
  inputs.push_back((dir.path() / "sub" / ".." / "a b").string());
  inputs.push_back((dir.path() / "here" / "here" / "#hash").string());
  // Nothing creates this name, so it covers the `-` answer in the comparison below.
  inputs.push_back((dir.path() / "missing").string());
  inputs.push_back(dir.path().string());

  const std::string cases = (dir.path() / "cases.txt").string();
  const std::string expected_file = (dir.path() / "expected.txt").string();
  {
    // The stream closes at the end of this block, which flushes the cases before the command reads
    // them. Hex keeps odd bytes in a name, such as the tab or 0x01, from disturbing the
    // one-path-per-line layout.
    std::ofstream out(cases);
    for (const std::string& input : inputs) out << testing::hex_of(input) << "\n";
  }
  // The paths stand in single quotes so that the shell passes each as one argument.
  const std::string command = std::string("python3 '") + ZK_PRINTER_LINK_PATH_CHECK + "' '" + cases + "' > '" +
                              expected_file + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream expected_lines(expected_file);
  // The results are matched by position: line n of the output belongs to input n, so the script
  // must answer for each input, in order.
  for (const std::string& input : inputs) {
    std::string expected;
    ASSERT_TRUE(std::getline(expected_lines, expected)) << "Python gave no line for " << testing::shown(input);
    const auto link = HyperlinkPath::from_path(input);
    if (expected == "-") {
      EXPECT_FALSE(link.has_value()) << "a missing file has no link form: " << testing::shown(input);
      continue;
    }
    ASSERT_TRUE(link.has_value()) << "no link form for " << testing::shown(input) << ", expected " << expected;
    EXPECT_EQ(link->bytes(), expected) << "for " << testing::shown(input);
  }
}

TEST(HyperlinkPath, NonAsciiNamesStayAndNonUtf8NamesHaveNoLinkForm) {
  const testing::TempDir dir("zk_link_path_");
  const auto utf8 = HyperlinkPath::from_path(dir.write("\xc3\xa9t\xc3\xa9 1.txt", "x"));
  ASSERT_TRUE(utf8.has_value());
  // The directory is expected unchanged, so it must already be resolved and free of bytes that are
  // escaped. In the name only the space changes, to `%20`.
  EXPECT_EQ(utf8->bytes(), dir.path().string() + "/\xc3\xa9t\xc3\xa9%201.txt");
  // The file does exist here, so the missing link form comes from the bytes of its name and not
  // from a failed lookup.
  EXPECT_FALSE(HyperlinkPath::from_path(dir.write("\xe9t\xe9.txt", "x")).has_value())
      << "a Latin-1 name is not UTF-8, so it has no link form";
}

TEST(HyperlinkSettings, RendersEveryAlias) {
  // The file is not created: `from_canonical` works on the text of the path, so these expectations
  // do not depend on the machine.
  const HyperlinkPath path = *HyperlinkPath::from_canonical("/home/u/a b.rs");
  struct Case {
    std::string format;
    std::string at_line;
    std::string without_line;
  };
  const std::vector<Case> cases = {
      {"default", "file:///home/u/a%20b.rs", "file:///home/u/a%20b.rs"},
      {"file", "file://box/home/u/a%20b.rs", "file://box/home/u/a%20b.rs"},
      {"grep+", "grep+:///home/u/a%20b.rs:12", "grep+:///home/u/a%20b.rs:1"},
      {"kitty", "file://box/home/u/a%20b.rs#12", "file://box/home/u/a%20b.rs#1"},
      {"macvim", "mvim://open?url=file:///home/u/a%20b.rs&line=12&column=5",
       "mvim://open?url=file:///home/u/a%20b.rs&line=1&column=1"},
      {"textmate", "txmt://open?url=file:///home/u/a%20b.rs&line=12&column=5",
       "txmt://open?url=file:///home/u/a%20b.rs&line=1&column=1"},
      {"vscode", "vscode://file/home/u/a%20b.rs:12:5", "vscode://file/home/u/a%20b.rs:1:1"},
      {"vscode-insiders", "vscode-insiders://file/home/u/a%20b.rs:12:5",
       "vscode-insiders://file/home/u/a%20b.rs:1:1"},
      {"vscodium", "vscodium://file/home/u/a%20b.rs:12:5", "vscodium://file/home/u/a%20b.rs:1:1"},
      {"x:{wslprefix}{path}|{{{column}}}{line}", "x:/home/u/a%20b.rs|{5}12", "x:/home/u/a%20b.rs|{1}1"},
  };
  HyperlinkEnv env;
  env.set_host(std::string("box"));
  for (const Case& c : cases) {
    const HyperlinkSettings settings(env, HyperlinkTemplate::parse(c.format).value());
    // Starts with old content because `render` must replace what the buffer holds. The second
    // call, into the same string, checks this again with a real link.
    std::string out = "stale";
    settings.render(HyperlinkValues{path, 12, 5}, out);
    EXPECT_EQ(out, c.at_line) << "format " << c.format << " at line 12, column 5";
    settings.render(HyperlinkValues{path, std::nullopt, std::nullopt}, out);
    EXPECT_EQ(out, c.without_line) << "format " << c.format << " without line or column";
  }
  const HyperlinkSettings no_host(HyperlinkEnv(), HyperlinkTemplate::parse("file").value());
  std::string out;
  no_host.render(HyperlinkValues{path, std::nullopt, std::nullopt}, out);
  EXPECT_EQ(out, "file:///home/u/a%20b.rs") << "an absent host renders nothing";
}

TEST(HyperlinkSettings, HostBytesOutsideTheHostNameSetAreEncoded) {
  const HyperlinkPath path = *HyperlinkPath::from_canonical("/f");
  struct Case {
    std::string host;
    std::string link;
  };
  // The host set is narrower than that of paths: `:` becomes `%3A` and the two bytes of `é` become
  // `%C3%A9`, where a path keeps both. In the third case ESC gives `%1B`, `]` gives `%5D` and BEL
  // gives `%07`, while `8;;` stays because `;` is a host byte. An empty host renders like an
  // absent one.
  const std::vector<Case> cases = {
      {"my-box.example_1~", "file://my-box.example_1~/f"},
      {"!$&'()*+,;=", "file://!$&'()*+,;=/f"},
      {"evil\x1b]8;;http://x\x1b\\\x07", "file://evil%1B%5D8;;http%3A%2F%2Fx%1B%5C%07/f"},
      {"a b%/\xc3\xa9\n", "file://a%20b%25%2F%C3%A9%0A/f"},
      {"", "file:///f"},
  };
  for (const Case& c : cases) {
    HyperlinkEnv env;
    env.set_host(c.host);
    const HyperlinkSettings settings(env, HyperlinkTemplate::parse("file").value());
    std::string out;
    settings.render(HyperlinkValues{path, std::nullopt, std::nullopt}, out);
    EXPECT_EQ(out, c.link) << "host " << testing::shown(c.host);
    // A raw ESC, BEL or backslash inside the target could end the link sequence early, and the
    // terminal would then act on the rest of the host.
    EXPECT_EQ(out.find_first_of("\x1b\x07\\"), std::string::npos) << "host " << testing::shown(c.host);
  }
}

TEST(HyperlinkWriter, StartsAndEndsLinksOnlyWhereOneCanBeWritten) {
  const testing::TempDir dir("zk_link_writer_");
  const std::string file = dir.write("f.txt", "x");
  const PrintablePath present(file);
  const PrintablePath missing((dir.path() / "missing").string());
  const HyperlinkSettings vscode(HyperlinkEnv(), HyperlinkTemplate::parse("vscode").value());
  struct Case {
    const char* name;
    HyperlinkSettings settings;
    PrintBuffer buffer;
    // Points at `present` or `missing` above, which outlive the cases.
    const PrintablePath* path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ANSI output links", vscode, PrintBuffer::ansi(), &present,
       "\x1b]8;;vscode://file" + file + ":7:1\x1b\\text\x1b]8;;\x1b\\"},
      {"no colour, no link", vscode, PrintBuffer::plain(), &present, "text"},
      {"empty format, no link", HyperlinkSettings(), PrintBuffer::ansi(), &present, "text"},
      {"missing file, no link", vscode, PrintBuffer::ansi(), &missing, "text"},
  };
  // Takes each case by value because the writer and the test append to `c.buffer`.
  for (Case c : cases) {
    HyperlinkWriter writer(c.settings);
    auto started = writer.begin_for_path(*c.path, 7, std::nullopt, c.buffer);
    ASSERT_TRUE(started.ok());
    c.buffer.append(byte_span("text"));
    // `end` gets the answer of `begin_for_path`, so a case that started no link must add no
    // closing sequence either.
    ASSERT_TRUE(writer.end(started.value(), c.buffer).ok());
    EXPECT_EQ(c.buffer.text(), c.expected) << c.name;
    // An expected output of just `text` marks the cases in which no link may start.
    EXPECT_EQ(started.value(), c.expected != "text") << c.name;
  }
}

TEST(PrintablePath, LinkFormIsComputedOnce) {
  const testing::TempDir dir("zk_link_once_");
  const std::string file = dir.write("f.txt", "x");
  const PrintablePath present(file);
  const HyperlinkPath* first = present.as_hyperlink();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->bytes(), file);
  // With the file gone, a second resolution would find nothing, so the same pointer afterwards can
  // come only from the kept result.
  std::filesystem::remove(file);
  EXPECT_EQ(present.as_hyperlink(), first) << "the link form is kept after the first request";

  // A new object is needed, since `present` already holds its answer. The first request is made
  // while the file is missing.
  const PrintablePath later(file);
  EXPECT_EQ(later.as_hyperlink(), nullptr);
  // The file is back, so a fresh lookup would succeed. Null shows that the first answer is kept.
  dir.write("f.txt", "x");
  EXPECT_EQ(later.as_hyperlink(), nullptr) << "an absent link form is kept too";
}

}  // namespace
}  // namespace zk::printer
