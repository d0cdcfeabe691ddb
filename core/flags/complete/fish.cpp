// One "complete" line per flag, and one more for its negation, which fish
// offers only once the flag itself was given. A flag's value is completed
// by its completion kind: file names, commands, file types, encoding
// labels or its fixed values.

#include <string>

#include "core/flags/complete/complete.h"
#include "core/flags/doc/text.h"
#include "core/flags/flag_table.h"

namespace zk::core::flags::complete {

std::string render_fish_completion() {
  std::string out;
  for (const Flag &flag : flag_table()) {
    const std::string short_part = flag.short_letter() ? std::string("-s ") + *flag.short_letter() : std::string();
    const std::string long_name(flag.long_form());
    const std::string doc = doc::replace_all(flag.summary_line(), "'", "\\'");
    std::string line = "complete -c zk " + short_part + " -l " + long_name + " -d '" + doc + "'";
    switch (flag.completion_kind()) {
      case CompletionKind::Filename: line += " -r -F"; break;
      case CompletionKind::Executable: line += " -r -f -a '(__fish_complete_command)'"; break;
      case CompletionKind::Filetype: line += " -r -f -a '(zk --type-list | string replace : \\t)'"; break;
      case CompletionKind::Encoding: line += " -r -f -a '" + std::string(kEncodingList) + "'"; break;
      case CompletionKind::Other:
        if (!flag.allowed_values().empty()) {
          line += " -r -f -a '" + doc::join(flag.allowed_values(), " ") + "'";
        } else if (!flag.is_boolean_switch()) {
          line += " -r -f";
        }
        break;
    }
    out += line + "\n";
    if (flag.negation_form()) {
      out += "complete -c zk -l " + std::string(*flag.negation_form()) + " -n '__fish_contains_opt " + short_part +
             " " + long_name + "' -d '" + doc + "'\n";
    }
  }
  return out;
}

}  // namespace zk::core::flags::complete
