// The bash script completes flag names anywhere and, after a flag with
// fixed values, those values; after any other flag, file names. Every
// variable the function sets is local, so completing never changes the
// user's shell.

#include <string>

#include "core/flags/complete/complete.h"
#include "core/flags/doc/text.h"
#include "core/flags/flag_table.h"

namespace zk::core::flags::complete {
namespace {

// Candidates are chosen in a fixed order. A current word that starts with a dash, or that stands
// right after the command, gets the full option list, and only otherwise does the previous word
// pick a case arm. So after a flag with fixed values, typing "-" still lists flags. The two
// placeholders stand inside a double-quoted string and a case body, so what replaces them has to
// be valid shell text there.
constexpr std::string_view kTemplate = R"bash(
_zk() {
  local i cur prev opts cmd
  COMPREPLY=()
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  cmd=""
  opts=""

  for i in ${COMP_WORDS[@]}; do
    case "${i}" in
      zk)
        cmd="zk"
        ;;
      *)
        ;;
    esac
  done

  case "${cmd}" in
    zk)
      opts="!OPTS!"
      if [[ ${cur} == -* || ${COMP_CWORD} -eq 1 ]] ; then
        COMPREPLY=($(compgen -W "${opts}" -- "${cur}"))
        return 0
      fi
      case "${prev}" in
!CASES!
      esac
      COMPREPLY=($(compgen -W "${opts}" -- "${cur}"))
      return 0
      ;;
  esac
}

complete -F _zk -o bashdefault -o default zk
)bash";

// Replaces the first occurrence only and returns the text unchanged when the placeholder is
// absent, so a misspelt placeholder would end up in the printed script.
std::string replace_once(std::string text, std::string_view placeholder, std::string_view by) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), by);
  return text;
}

// Adds one arm of the script's case on the previous word, so each spelling of a flag needs its own
// call. For a name --x with the values a and b, the arm is "--x)" followed by a compgen over "a
// b", a return and ";;". The return keeps the script from going on to the compgen after esac,
// which would overwrite COMPREPLY with the option list.
void append_fragment(std::string &cases, const Flag &flag, std::string_view name) {
  cases += "        ";
  cases += name;
  cases += ")\n";
  if (!flag.allowed_values().empty()) {
    const std::string choices = doc::join(flag.allowed_values(), " ");
    cases += "          COMPREPLY=($(compgen -W \"" + choices + "\" -- \"${cur}\"))\n";
  } else {
    // Switches also come here, since only the lack of fixed values is tested; the word after a
    // switch may well be a path.
    cases += "          COMPREPLY=($(compgen -f \"${cur}\"))\n";
  }
  cases += "          return 0\n";
  cases += "          ;;\n";
}

}  // namespace

// Walks the flag table once and builds two texts in step: the space-separated word list and the
// case arms. A flag with a short letter and a negation adds three words and three arms.
std::string render_bash_completion() {
  std::string opts;
  std::string cases;
  for (const Flag &flag : flag_table()) {
    const std::string long_name = "--" + std::string(flag.long_form());
    opts += long_name + " ";
    append_fragment(cases, flag, long_name);
    if (flag.short_letter()) {
      const std::string short_name = std::string("-") + *flag.short_letter();
      opts += short_name + " ";
      append_fragment(cases, flag, short_name);
    }
    if (flag.negation_form()) {
      const std::string negation = "--" + std::string(*flag.negation_form());
      opts += negation + " ";
      append_fragment(cases, flag, negation);
    }
  }
  // The loop leaves a space after every name, so the operand hints can follow directly. They end
  // up inside the script's double quotes, where the shell doesn't take "<" and ">" as
  // redirections.
  opts += "<PATTERN> <PATH>...";
  std::string script = replace_once(replace_once(std::string(kTemplate), "!OPTS!", opts), "!CASES!", cases);
  // The raw string opens with a line break, which would otherwise be the first line of the script.
  script.erase(0, script.find_first_not_of(" \t\n\r"));
  return script;
}

}  // namespace zk::core::flags::complete
