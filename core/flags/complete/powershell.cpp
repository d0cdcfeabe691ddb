// The PowerShell completer offers flag names only: one item per long name,
// short letter and negation, each described by the flag's summary.

#include <string>

#include "core/flags/complete/complete.h"
#include "core/flags/doc/text.h"
#include "core/flags/flag_table.h"

namespace zk::core::flags::complete {
namespace {

// The script joins the command name and the bare words after it with ";", stopping at the first
// element that starts with a dash, so "zk --json foo" gives just "zk" and selects the list. The
// items are then filtered by the typed prefix and sorted by their list text, which has no dashes,
// so short and long names are ordered together by letter.
constexpr std::string_view kTemplate = R"ps(
using namespace System.Management.Automation
using namespace System.Management.Automation.Language

Register-ArgumentCompleter -Native -CommandName 'zk' -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  $commandElements = $commandAst.CommandElements
  $command = @(
    'zk'
    for ($i = 1; $i -lt $commandElements.Count; $i++) {
      $element = $commandElements[$i]
      if ($element -isnot [StringConstantExpressionAst] -or
          $element.StringConstantType -ne [StringConstantType]::BareWord -or
          $element.Value.StartsWith('-')) {
        break
      }
      $element.Value
    }) -join ';'

  $completions = @(switch ($command) {
    'zk' {
!FLAGS!
    }
  })

  $completions.Where{ $_.CompletionText -like "$wordToComplete*" } |
    Sort-Object -Property ListItemText
}
)ps";

// Writes one constructor call with the text to insert, the text to list, the result kind and the
// tooltip. The arguments go between single quotes as they are, so the caller must already have
// doubled any apostrophe in them. No line break is added, as the caller separates the items.
void append_item(std::string &out, std::string_view dash_name, std::string_view name, std::string_view doc) {
  out += "      [CompletionResult]::new('";
  out += dash_name;
  out += "', '";
  out += name;
  out += "', [CompletionResultType]::ParameterName, '";
  out += doc;
  out += "')";
}

}  // namespace

// Collects the items first and puts them into the template last. A flag's short letter and
// negation follow its long name and share its description, so the tooltip of a negation is the
// summary of the flag it negates.
std::string render_powershell_completion() {
  std::string items;
  bool first = true;
  for (const Flag &flag : flag_table()) {
    // In a PowerShell single-quoted string an apostrophe is written twice: "don't" becomes
    // "don''t". A backslash would not escape it.
    const std::string doc = doc::replace_all(flag.summary_line(), "'", "''");
    // The break goes before every item but the first, because the template already has one after
    // the placeholder.
    if (!first) items += '\n';
    first = false;
    append_item(items, "--" + std::string(flag.long_form()), flag.long_form(), doc);
    if (flag.short_letter()) {
      const std::string letter(1, *flag.short_letter());
      items += '\n';
      append_item(items, "-" + letter, letter, doc);
    }
    if (flag.negation_form()) {
      items += '\n';
      append_item(items, "--" + std::string(*flag.negation_form()), *flag.negation_form(), doc);
    }
  }
  std::string_view template_text = kTemplate;
  // Only the view is moved past the line break that opens the raw string; the constant itself
  // stays as it is. The template holds other text, so the search always finds a position.
  template_text.remove_prefix(template_text.find_first_not_of(" \t\n\r"));
  return doc::replace_all(template_text, "!FLAGS!", items);
}

}  // namespace zk::core::flags::complete
