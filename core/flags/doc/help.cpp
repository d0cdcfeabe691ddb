// Both helps walk the table once, appending each flag's entry to the text
// of its section, then fill their template. The long help renders each
// description through the flag-reference expansion, the roff-to-text
// conversion and the optimal-fit wrapper; example paragraphs keep their
// lines.

#include "core/flags/doc/help.h"

#include <algorithm>

#include "core/flags/doc/references.h"
#include "core/flags/doc/roff.h"
#include "core/flags/doc/text.h"
#include "core/flags/doc/version.h"
#include "core/flags/doc/wrap.h"
#include "core/flags/flag_table.h"

namespace zk::core::flags::doc {
namespace {

// Stops before the address and its newline, which header() appends. The version placeholder stays
// until fill_template replaces it.
constexpr std::string_view kHeader =
    "zarnok !!VERSION!!\n"
    "\n"
    "zarnok (zk) recursively searches the current directory for lines "
    "matching\n"
    "a regex pattern. By default, zarnok will respect gitignore rules and\n"
    "automatically skip hidden files/directories and binary files.\n"
    "\n"
    "Use -h for short descriptions and --help for more details.\n"
    "\n"
    "Project home page: ";

// Each "!!name!!" must equal what help_category_name returns for its category, or fill_template
// will not find it and the marker stays in the help. The leading newline separates this part from
// the usage text.
constexpr std::string_view kSections =
    "\n"
    "INPUT OPTIONS:\n"
    "!!input!!\n"
    "\n"
    "SEARCH OPTIONS:\n"
    "!!search!!\n"
    "\n"
    "FILTER OPTIONS:\n"
    "!!filter!!\n"
    "\n"
    "OUTPUT OPTIONS:\n"
    "!!output!!\n"
    "\n"
    "OUTPUT MODES:\n"
    "!!output-modes!!\n"
    "\n"
    "LOGGING OPTIONS:\n"
    "!!logging!!\n"
    "\n"
    "OTHER BEHAVIORS:\n"
    "!!other-behaviors!!\n";

constexpr std::string_view kShortUsage =
    "\n"
    "USAGE:\n"
    "  zk [OPTIONS] PATTERN [PATH ...]\n"
    "\n"
    "POSITIONAL ARGUMENTS:\n"
    "  <PATTERN>   A regular expression used for searching.\n"
    "  <PATH>...   A file or directory to search.\n";

// This text bypasses the converter and the wrapper, so its line breaks and indentation are printed
// as typed and have to be kept within the width by hand.
constexpr std::string_view kLongUsage =
    "\n"
    "USAGE:\n"
    "    zk [OPTIONS] PATTERN [PATH ...]\n"
    "    zk [OPTIONS] -e PATTERN ... [PATH ...]\n"
    "    zk [OPTIONS] -f PATTERNFILE ... [PATH ...]\n"
    "    zk [OPTIONS] --files [PATH ...]\n"
    "    zk [OPTIONS] --type-list\n"
    "    command | zk [OPTIONS] PATTERN\n"
    "    zk [OPTIONS] --help\n"
    "    zk [OPTIONS] --version\n"
    "\n"
    "POSITIONAL ARGUMENTS:\n"
    "    <PATTERN>\n"
    "        A regular expression used for searching. To match a pattern\n"
    "        beginning with a dash, use the -e/--regexp flag.\n"
    "\n"
    "        For example, to search for the literal '-foo', you can use this "
    "flag:\n"
    "\n"
    "            zk -e -foo\n"
    "\n"
    "        You can also use the special '--' delimiter to indicate that no "
    "more\n"
    "        flags will be provided. Namely, the following is equivalent to "
    "the\n"
    "        above:\n"
    "\n"
    "            zk -- -foo\n"
    "\n"
    "    <PATH>...\n"
    "        A file or directory to search. Directories are searched "
    "recursively.\n"
    "        File paths specified on the command line override glob and "
    "ignore\n"
    "        rules.\n";

// Items 1 to 5 of both templates, ending with the home page's line.
std::string header() { return std::string(kHeader) + std::string(kHomePage) + "\n"; }

// The condensed help's abbreviation of a value placeholder.
std::string abbreviate_placeholder(std::string_view placeholder) {
  // Shorter placeholders narrow the column that all flags share: "--replace=REPLACEMENT" becomes
  // "--replace=TEXT". A placeholder containing none of the three is returned unchanged.
  std::string text = replace_all(placeholder, "SEPARATOR", "SEP");
  text = replace_all(text, "REPLACEMENT", "TEXT");
  return replace_all(text, "NUM+SUFFIX?", "NUM");
}

// Used as an index into arrays of seven sections, and fill_template casts the index back, so the
// enumerators must run from 0 to 6 without gaps.
std::size_t category_index(HelpCategory category) { return static_cast<std::size_t>(category); }

// A reference as the long help shows it: "-e/--regexp", "--files",
// "--no-context-separator".
void render_help_reference(std::string_view tag, std::string_view name, std::string &out) {
  // An unknown name, or a "flag-negate" reference to a flag without a negation, ends the program
  // in this call. That is why the negation is dereferenced below without a test.
  const Flag &flag = resolve_reference(name, tag, "--help");
  if (tag == "flag-negate") {
    out += "--";
    out += *flag.negation_form();
    return;
  }
  if (flag.short_letter()) {
    out += '-';
    out += *flag.short_letter();
    out += '/';
  }
  out += "--";
  out += flag.long_form();
}

// A paragraph is an example when every one of its lines is longer than
// three bytes and starts with four spaces.
bool is_example(std::string_view paragraph) {
  // One line that fails is enough to have the whole paragraph treated as prose and wrapped.
  for (std::string_view line : split_lines(paragraph)) {
    if (line.size() <= 3 || !line.starts_with("    ")) return false;
  }
  return true;
}

// `text` with every line indented by `indent` spaces, save lines that are
// empty or only spaces.
std::string indent_lines(std::string_view text, std::size_t indent) {
  std::string out;
  bool first = true;
  for (std::string_view line : split_lines(text)) {
    if (!first) out += '\n';
    first = false;
    // Tabs count as blank here too. Blank lines are copied without added indentation, so "a\n\nb"
    // indented by 2 gives "  a\n\n  b" with nothing on the middle line.
    if (line.find_first_not_of(" \t") != std::string_view::npos) out.append(indent, ' ');
    out += line;
  }
  return out;
}

}  // namespace

// The version goes in before the sections, so flag text containing that marker would be left as it
// is. Sections are replaced one after another over the whole output, so a later section's marker
// inside an earlier section's text would be filled as well.
std::string fill_template(std::string_view template_text, const std::string (&sections)[7]) {
  std::string out = replace_all(template_text, "!!VERSION!!", kVersionDigits);
  for (std::size_t i = 0; i < 7; ++i) {
    // Leaves the marker visible when a category received no flags, which the tests detect by
    // searching for "!!".
    if (sections[i].empty()) continue;
    const std::string placeholder = "!!" + std::string(help_category_name(static_cast<HelpCategory>(i))) + "!!";
    out = replace_all(out, placeholder, sections[i]);
  }
  return out;
}

// Needs two passes over the table, because the padding of the first line depends on the widest
// column of all. The index links both passes: first_columns[i] belongs to flag_table()[i].
std::string render_short_help() {
  std::string first_columns[kFlagCount];
  std::size_t widest = 0;
  for (std::size_t i = 0; i < kFlagCount; ++i) {
    const Flag &flag = flag_table()[i];
    std::string &column = first_columns[i];
    if (flag.short_letter()) {
      column += '-';
      column += *flag.short_letter();
      column += ", ";
    }
    column += "--";
    column += flag.long_form();
    if (flag.value_placeholder()) column += "=" + abbreviate_placeholder(*flag.value_placeholder());
    widest = std::max(widest, column.size());
  }
  std::string sections[7];
  for (std::size_t i = 0; i < kFlagCount; ++i) {
    const Flag &flag = flag_table()[i];
    std::string &section = sections[category_index(flag.help_category())];
    // The newline goes between entries only; the one after the last entry comes from the template.
    if (!section.empty()) section += '\n';
    section += "  ";
    section += first_columns[i];
    // `widest` is at least as large as every column, so the subtraction cannot wrap around, and
    // the widest column still gets two spaces.
    section.append(widest + 2 - first_columns[i].size(), ' ');
    section += flag.summary_line();
  }
  return fill_template(header() + std::string(kShortUsage) + std::string(kSections), sections);
}

std::string render_long_help() {
  std::string sections[7];
  for (const Flag &flag : flag_table()) {
    std::string &section = sections[category_index(flag.help_category())];
    // An entry ends without a newline, so two are needed to leave an empty line before the next.
    if (!section.empty()) section += "\n\n";
    render_flag_long_help(flag, section);
  }
  return fill_template(header() + std::string(kLongUsage) + std::string(kSections), sections);
}

void render_flag_long_help(const Flag &flag, std::string &out) {
  out += "    ";
  if (flag.short_letter()) {
    out += '-';
    out += *flag.short_letter();
    if (flag.value_placeholder()) {
      out += ' ';
      out += *flag.value_placeholder();
    }
    out += ", ";
  }
  out += "--";
  out += flag.long_form();
  if (flag.value_placeholder()) {
    out += '=';
    out += *flag.value_placeholder();
  }
  out += '\n';

  // References are expanded first because "\flag{" starts with the same "\f" as a roff font change
  // and must not reach the converter. What replaces them is already plain text, such as
  // "-e/--regexp".
  std::string text = roff_to_plain_text(
      expand_all_flag_references(trim_ascii_whitespace(flag.long_description()), render_help_reference));
  // Added after the conversion, so its dashes need no roff escapes, and before the split below, so
  // it is wrapped as a paragraph of its own. A flag that takes a value gets no such sentence even
  // if it has a negation.
  if (flag.negation_form() && flag.is_boolean_switch()) {
    text += "\n\nThis flag can be disabled with --";
    text += *flag.negation_form();
    text += '.';
  }

  std::size_t start = 0;
  bool first = true;
  // The break below is what ends this loop, after the last paragraph. For "ab\n\ncd" the first
  // round takes bytes 0 to 2 and sets `start` to 4; the second finds no separator, takes "cd" and
  // stops. An empty text still passes through once.
  while (start <= text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    std::string_view paragraph = std::string_view(text).substr(start, end - start);
    if (!first) out += "\n\n";
    first = false;
    std::string rendered;
    if (is_example(paragraph)) {
      rendered = indent_lines(paragraph, 8);
    } else {
      // The line breaks of the description mean nothing in prose, so they become spaces and the
      // wrapper chooses new ones.
      rendered = indent_lines(wrap_paragraph(replace_all(paragraph, "\n", " ")), 8);
    }
    // Only the end is trimmed, as trimming the start would remove the first line's indentation.
    out += trim_ascii_whitespace_end(rendered);
    if (end == text.size()) break;
    start = end + 2;
  }
}

}  // namespace zk::core::flags::doc
