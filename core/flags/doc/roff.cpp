// Each line is read on its own: a request (a line beginning with ".")
// becomes an empty line (".sp", ".PP", ".TP"), a label line (".IP"), the
// joined arguments (".BI", ".IB") or nothing; a running-text line that is
// wholly bold is a definition label and gets a ":". Font and character
// escapes are resolved once the lines are joined.

#include "core/flags/doc/roff.h"

#include <vector>

#include "core/flags/doc/text.h"
#include "platform/fatal.h"

namespace zk::core::flags::doc {
namespace {

// The fields of `line` split at runs of ASCII whitespace.
std::vector<std::string_view> split_at_whitespace(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

std::string roff_to_plain_text(std::string_view roff) {
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(trim_ascii_whitespace(roff))) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) platform::fatal_internal_error("roff should have no empty lines");
    if (line.starts_with('.')) {
      if (line.starts_with(".IP ")) {
        std::vector<std::string_view> fields = split_at(line, ' ');
        if (fields.size() < 2 || fields[1].empty()) platform::fatal_internal_error("first argument to .IP");
        std::string label(fields[1]);
        label = replace_all(label, "\\(bu", "•");
        label = replace_all(label, "\\fB", "");
        label = replace_all(label, "\\fP", ":");
        lines.push_back(std::move(label));
      } else if (line.starts_with(".IB ") || line.starts_with(".BI ")) {
        std::vector<std::string_view> fields = split_at_whitespace(line);
        std::string joined;
        for (std::size_t i = 1; i < fields.size(); ++i) joined += fields[i];
        lines.push_back(std::move(joined));
      } else if (line.starts_with(".sp") || line.starts_with(".PP") || line.starts_with(".TP")) {
        lines.emplace_back();
      }
      continue;
    }
    if (line.starts_with("\\fB") && line.ends_with("\\fP")) {
      std::string label = replace_all(replace_all(line, "\\fB", ""), "\\fP", "");
      lines.push_back(label + ":");
      continue;
    }
    lines.emplace_back(line);
  }
  std::string out;
  bool previous_empty = false;
  bool first = true;
  for (const std::string &line : lines) {
    if (line.empty() && previous_empty) continue;
    previous_empty = line.empty();
    if (!first) out += '\n';
    first = false;
    out += line;
  }
  out = replace_all(out, "\\fB", "");
  out = replace_all(out, "\\fI", "");
  out = replace_all(out, "\\fP", "");
  out = replace_all(out, "\\-", "-");
  return replace_all(out, "\\\\", "\\");
}

}  // namespace zk::core::flags::doc
