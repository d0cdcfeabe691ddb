// The zsh script is written by hand: zsh's argument specs say more than the
// table holds (groups of options that exclude each other, value actions,
// states for colour and type specs). Only the encoding list is put in. The
// completion test compares the specs it prints through its listing hook
// with the table's names.

#include <string>

#include "core/flags/complete/complete.h"
#include "core/flags/doc/text.h"

namespace zk::core::flags::complete {
namespace {

// The text starts right after the raw string's opening delimiter, because compinit looks for
// "#compdef" on the first line. Keep $no outside single quotes, or zsh would not expand it; the
// three tests before "no=" are alternatives, so typing "--no-" is enough to reveal the negations.
// The listing hook returns before _arguments runs, so it prints specs with their group markers. An
// action "->name" is finished in the case on $state: for "--colors=match:fg:" the option part is
// stripped, "match:fg:" fits the third pattern, and the colour names are offered.
constexpr std::string_view kTemplate = R"zsh(#compdef zk

##
# zsh completion function for zarnok (zk)
#
# Run the completion test of this project after changing this file; it
# checks the option specs below against the program's own flags.
#
# A short guide to the way this function is written stands at the end of
# this file, followed by a note on its origin and licence.

_zk() {
  local curcontext=$curcontext no='!' descr ret=1
  local -a context line state state_descr args tmp suf
  local -A opt_args

  # Negation options are hidden unless the test hook asks for every spec,
  # the word being completed looks like one, or the complete-all style is
  # set for this context.
  [[ $_ZK_COMPLETE_LIST_ARGS == (1|t*|y*) ]] ||
  [[ $PREFIX$SUFFIX == --[imnp]* ]] ||
  zstyle -t ":completion:${curcontext}:" complete-all &&
  no=

  # Each group holds options that belong together; a group in parentheses
  # is mutually exclusive, so giving one of its options removes the others.
  args=(
    + '(exclusive)' # options that exclude every other option and operand
    '(: * -)'{-h,--help}'[show help and exit]'
    '(: * -)'{-V,--version}'[show version and exit]'
    '(: * -)--pcre2-version[show PCRE2 version and exit]'

    + '(buffered)' # buffering of standard output
    '--line-buffered[flush after every line]'
    $no"--no-line-buffered[stop forcing line buffering]"
    '--block-buffered[write output in blocks]'
    $no"--no-block-buffered[stop forcing block buffering]"

    + '(case)' # case sensitivity
    {-i,--ignore-case}'[match regardless of case]'
    {-s,--case-sensitive}'[match case exactly]'
    {-S,--smart-case}'[ignore case when the pattern is all lowercase]'

    + '(context-a)' # context after matches
    '(context-c)'{-A+,--after-context=}'[show lines after each match]:number of lines'

    + '(context-b)' # context before matches
    '(context-c)'{-B+,--before-context=}'[show lines before each match]:number of lines'

    + '(context-c)' # context on both sides
    '(context-a context-b)'{-C+,--context=}'[show lines around each match]:number of lines'

    + '(column)' # column numbers
    '--column[show the column of the first match]'
    $no'--no-column[hide column numbers]'

    + '(count)' # counts instead of lines
    {-c,--count}'[count matching lines per file]'
    '--count-matches[count every match per file]'
    '--include-zero[list files with no match in counts]'
    $no'--no-include-zero[leave files with no match out of counts]'

    + '(encoding)' # text encoding
    {-E+,--encoding=}'[set the text encoding of searched files]: :_zk_encodings'
    $no'--no-encoding[detect the text encoding again]'

    + '(engine)' # regex engine
    '--engine=[choose the regex engine]:engine:((default\:"the built-in engine" pcre2\:"the PCRE2 engine" auto\:"the built-in engine, PCRE2 when needed"))'

    + file # patterns from files
    '(1)*'{-f+,--file=}'[read patterns from a file]:pattern file:_files'

    + '(file-match)' # file names instead of lines
    '(stats)'{-l,--files-with-matches}'[list files with a match]'
    '(stats)--files-without-match[list files without a match]'

    + '(file-name)' # paths before lines
    {-H,--with-filename}'[print the path with every line]'
    {-I,--no-filename}'[never print the path with a line]'

    + '(file-system)' # file-system boundaries
    '--one-file-system[stay on the file system of each path]'
    $no'--no-one-file-system[cross into other file systems]'

    + '(fixed)' # literal patterns
    {-F,--fixed-strings}'[read patterns as literal text]'
    $no'--no-fixed-strings[read patterns as regular expressions]'

    + '(follow)' # symbolic links
    {-L,--follow}'[follow symbolic links]'
    $no'--no-follow[leave symbolic links alone]'

    + '(generate)' # documents instead of a search
    '--generate=[print a manual page or completion script]:kind:((man\:"the manual page in roff" complete-bash\:"the bash completion script" complete-zsh\:"the zsh completion script" complete-fish\:"the fish completion script" complete-powershell\:"the PowerShell completion script"))'

    + glob # path globs
    '*'{-g+,--glob=}'[include or exclude paths matching a glob]:glob'
    '*--iglob=[include or exclude paths matching a glob, ignoring case]:glob'

    + '(glob-case-insensitive)' # case of globs
    '--glob-case-insensitive[match every glob regardless of case]'
    $no'--no-glob-case-insensitive[match globs with their case]'

    + '(heading)' # grouping by file
    '(pretty-vimgrep)--heading[print the path above its matches]'
    '(pretty-vimgrep)--no-heading[print the path on every line]'

    + '(hidden)' # hidden entries
    {-.,--hidden}'[search hidden files and directories]'
    $no'--no-hidden[skip hidden files and directories]'

    + '(hybrid)' # deprecated engine choice
    '--auto-hybrid-regex[(deprecated) use PCRE2 when needed]'
    $no'--no-auto-hybrid-regex[(deprecated) never switch to PCRE2]'

    + '(ignore)' # every ignore file
    '(--no-ignore-global --no-ignore-parent --no-ignore-vcs --no-ignore-dot)--no-ignore[use no ignore files]'
    $no'(--ignore-global --ignore-parent --ignore-vcs --ignore-dot)--ignore[use ignore files]'

    + '(ignore-file-case-insensitive)' # case of ignore files
    '--ignore-file-case-insensitive[match ignore files regardless of case]'
    $no'--no-ignore-file-case-insensitive[match ignore files with their case]'

    + '(ignore-exclude)' # local exclusion files
    '--no-ignore-exclude[skip local exclusion files]'
    $no'--ignore-exclude[use local exclusion files]'

    + '(ignore-global)' # global ignore files
    '--no-ignore-global[skip global ignore files]'
    $no'--ignore-global[use global ignore files]'

    + '(ignore-parent)' # ignore files of parent directories
    '--no-ignore-parent[skip ignore files of parent directories]'
    $no'--ignore-parent[use ignore files of parent directories]'

    + '(ignore-vcs)' # source-control ignore files
    '--no-ignore-vcs[skip source-control ignore files]'
    $no'--ignore-vcs[use source-control ignore files]'

    + '(require-git)' # gitignore outside repositories
    '--no-require-git[use gitignore files outside repositories too]'
    $no'--require-git[use gitignore files only inside repositories]'

    + '(ignore-dot)' # .ignore and .zkignore files
    '--no-ignore-dot[skip .ignore and .zkignore files]'
    $no'--ignore-dot[use .ignore and .zkignore files]'

    + '(ignore-files)' # --ignore-file arguments
    '--no-ignore-files[skip files given with --ignore-file]'
    $no'--ignore-files[use files given with --ignore-file]'

    + '(json)' # JSON Lines output
    '--json[print results as JSON Lines]'
    $no'--no-json[print results as plain lines]'

    + '(line-number)' # line numbers
    {-n,--line-number}'[show line numbers]'
    {-N,--no-line-number}'[hide line numbers]'

    + '(line-terminator)' # line terminators
    '--crlf[end lines with CRLF]'
    $no'--no-crlf[end lines with LF]'
    '(text)--null-data[end lines with NUL]'

    + '(max-columns-preview)' # long lines
    '--max-columns-preview[show long lines cut at the limit]'
    $no'--no-max-columns-preview[replace long lines by a notice]'

    + '(max-depth)' # depth of the walk
    {-d+,--max-depth=}'[descend at most this many directories]:number of directories'
    '--maxdepth=[alias of --max-depth]:number of directories'
    '!--maxdepth=:number of directories'

    + '(messages)' # error messages
    '(--no-ignore-messages)--no-messages[suppress file errors]'
    $no'--messages[show file errors]'

    + '(messages-ignore)' # ignore-file messages
    '--no-ignore-messages[suppress ignore-file parse errors]'
    $no'--ignore-messages[show ignore-file parse errors]'

    + '(mmap)' # memory maps
    '--mmap[search through memory maps when faster]'
    '--no-mmap[never search through memory maps]'

    + '(multiline)' # matches across lines
    {-U,--multiline}'[let matches span lines]'
    $no'(multiline-dotall)--no-multiline[keep matches within one line]'

    + '(multiline-dotall)' # dot and line terminators
    '(--no-multiline)--multiline-dotall[let the dot match line terminators]'
    $no'(--no-multiline)--no-multiline-dotall[keep the dot from matching line terminators]'

    + '(only)' # matched parts only
    {-o,--only-matching}'[print only the matched parts]'

    + '(passthru)' # every line
    '(--vimgrep)--passthru[print matching and other lines]'
    '(--vimgrep)--passthrough[alias of --passthru]'

    + '(pcre2)' # PCRE2 engine
    {-P,--pcre2}'[match with PCRE2]'
    $no'(pcre2-unicode)--no-pcre2[match with the built-in engine]'

    + '(pcre2-unicode)' # deprecated PCRE2 Unicode switch
    $no'(--no-pcre2 --no-pcre2-unicode)--pcre2-unicode[(deprecated) enable Unicode for PCRE2]'
    '(--no-pcre2 --pcre2-unicode)--no-pcre2-unicode[(deprecated) disable Unicode for PCRE2]'

    + '(pre)' # preprocessor
    '(-z --search-zip)--pre=[search the output of a command]:preprocessor:_command_names -e'
    $no'--no-pre[search files themselves]'

    + pre-glob # files for the preprocessor
    '*--pre-glob=[preprocess only paths matching a glob]:glob'

    + '(pretty-vimgrep)' # output presets
    '(heading)'{-p,--pretty}'[colors, headings and line numbers]'
    '(heading passthru)--vimgrep[print one line per match for vim]'

    + regexp # patterns from arguments
    '(1 file)*'{-e+,--regexp=}'[search for a pattern]:pattern'

    + '(replace)' # replacements
    {-r+,--replace=}'[replace matches with text]:replace string'

    + '(sort)' # sorting
    '(threads)--sort=[sort results in ascending order]:sort criterion:((none\:"no sorting" path\:"by file path" modified\:"by modification time" accessed\:"by access time" created\:"by creation time"))'
    '(threads)--sortr=[sort results in descending order]:sort criterion:((none\:"no sorting" path\:"by file path" modified\:"by modification time" accessed\:"by access time" created\:"by creation time"))'
    '(threads)--sort-files[(deprecated) sort results by path]'
    $no'--no-sort-files[(deprecated) leave results unsorted]'

    + '(stats)' # statistics
    '(--files file-match)--stats[print statistics at the end]'
    $no'--no-stats[print no statistics]'

    + '(text)' # binary files
    {-a,--text}'[search binary files as text]'
    '--binary[search binary files, reporting binary matches]'
    $no'--no-binary[stop at the first NUL byte]'
    $no'(--null-data)--no-text[detect binary files]'

    + '(threads)' # parallelism
    '(sort)'{-j+,--threads=}'[set the approximate number of threads]:number of threads'

    + '(trim)' # leading whitespace
    '--trim[trim leading whitespace of printed lines]'
    $no'--no-trim[keep leading whitespace]'

    + type # file types
    '*'{-t+,--type=}'[search only files of a type]: :_zk_types'
    '*--type-add=[add a glob to a file type]: :->typespec'
    '*--type-clear=[clear the globs of a file type]: :_zk_types'
    '(: *)--type-list[list every file type with its globs]'
    '*'{-T+,--type-not=}'[skip files of a type]: :_zk_types'

    + '(word-line)' # whole words or lines
    {-w,--word-regexp}'[match whole words only]'
    {-x,--line-regexp}'[match whole lines only]'

    + '(unicode)' # Unicode mode
    $no'--unicode[match in Unicode mode]'
    '--no-unicode[match bytes without Unicode mode]'

    + '(zip)' # compressed files
    '(--pre)'{-z,--search-zip}'[search inside compressed files]'
    $no'--no-search-zip[search compressed files as they are]'

    + misc # everything else
    {-b,--byte-offset}'[show the byte offset of each line]'
    $no'--no-byte-offset[hide byte offsets]'
    '--color=[choose when to use colors]:when:((never\:"never" auto\:"when printing to a terminal" always\:"always" ansi\:"always, with ANSI escapes"))'
    '*--colors=[set a color or style]: :->colorspec'
    '--context-separator=[set the separator of context chunks]:separator'
    $no'--no-context-separator[print no separator between context chunks]'
    '--debug[show debug messages]'
    '--field-context-separator[set the field separator of context lines]'
    '--field-match-separator[set the field separator of matching lines]'
    '--hostname-bin=[run a program for the host name]:host name program:_command_names -e'
    '--hyperlink-format=[set the format of hyperlinks]:pattern'
    '--trace[show trace messages]'
    '--dfa-size-limit=[set the size limit of the DFA]:DFA size (bytes)'
    '(1 stats)--files[list the files that would be searched]'
    '*--ignore-file=[use another ignore file]:ignore file:_files'
    {-v,--invert-match}'[print lines that do not match]'
    $no'--no-invert-match[print lines that match]'
    {-M+,--max-columns=}'[omit lines longer than this]:number of bytes'
    {-m+,--max-count=}'[stop after this many matching lines per file]:number of matches'
    '--max-filesize=[skip files larger than this]:file size (bytes)'
    '--no-config[read no configuration file]'
    {-0,--null}'[print a NUL byte after each path]'
    '--path-separator=[set the separator of printed paths]:separator'
    {-q,--quiet}'[print nothing, exit at the first match]'
    '--regex-size-limit=[set the size limit of the compiled regex]:regex size (bytes)'
    '*'{-u,--unrestricted}'[filter less, once per use]'
    '--stop-on-nonmatch[stop a file at its first non-matching line after a match]'

    + operand # pattern and paths
    '(--files --type-list file regexp)1: :_guard "^-*" pattern'
    '(--type-list)*: :_files'
  )

  # The hook for the completion test: print the specs, one per line.
  [[ $_ZK_COMPLETE_LIST_ARGS == (1|t*|y*) ]] && {
    print -rl - $args
    return 0
  }

  # zsh 4 and 5.0 to 5.3 have no argument groups: drop the group markers.
  [[ $ZSH_VERSION == (4|5.[0-3])(.*|) ]] && {
    local -a plain
    local i
    for (( i = 1; i <= $#args; i++ )); do
      if [[ $args[i] == + ]]; then
        (( i++ ))
        continue
      fi
      plain+=( $args[i] )
    done
    args=( $plain )
  }

  _arguments -C -s -S : $args && ret=0

  case $state in
    colorspec)
      if [[ ${IPREFIX#--*=}$PREFIX != *:* ]]; then
        suf=( -qS: )
        tmp=(
          'column:color of column numbers'
          'line:color of line numbers'
          'match:color of matched text'
          'path:color of paths'
        )
        descr='color type'
      elif [[ ${IPREFIX#--*=}$PREFIX == (column|line|match|path):[^:]# ]]; then
        suf=( -qS: )
        tmp=(
          'none:clear the settings of the type'
          'bg:background color'
          'fg:foreground color'
          'style:text style'
        )
        descr='color attribute'
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]##:(bg|fg):[^:]# ]]; then
        tmp=( black blue green red cyan magenta yellow white )
        descr='color name or r,g,b'
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]##:style:[^:]# ]]; then
        tmp=( bold nobold intense nointense underline nounderline )
        descr='style'
      else
        _message -e colorspec 'no more arguments'
      fi

      (( $#tmp )) && {
        compset -P '*:'
        _describe -t colorspec $descr tmp $suf && ret=0
      }
      ;;

    typespec)
      if compset -P '[^:]##:include:'; then
        _sequence -s , _zk_types && ret=0
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]##:[^:]# ]]; then
        _message -e globs 'glob or include directive' && ret=1
      elif [[ ${IPREFIX#--*=}$PREFIX != *:* ]]; then
        _zk_types -qS : && ret=0
      fi
      ;;
  esac

  return ret
}

# The encoding labels, as brace expansions.
(( $+functions[_zk_encodings] )) ||
_zk_encodings() {
  local -a expl
  local -aU _encodings

  _encodings=(
!ENCODINGS!
  )

  _wanted encodings expl encoding compadd -a "$@" - _encodings
}

# The file types that the command being completed lists.
(( $+functions[_zk_types] )) ||
_zk_types() {
  local -a expl
  local -aU _types

  _types=( ${(@)${(f)"$( _call_program types $words[1] --type-list )"}//:[[:space:]]##/:} )

  if zstyle -t ":completion:${curcontext}:types" extra-verbose; then
    _describe -t types 'file type' _types
  else
    _wanted types expl 'file type' compadd "$@" - ${(@)_types%%:*}
  fi
}

_zk "$@"

################################################################################
# Writing zsh completion functions: a short guide
#
# A completion function is a file whose first line is "#compdef" followed by
# the commands it completes. It lives in a directory of $fpath under the name
# of the function it defines, and compinit loads it when it is first needed.
#
# Most functions hand the work to _arguments, which takes one spec per option
# or operand:
#
#   '-x[description]'              an option without a value
#   '-x+[description]:msg:action'  a value, attached or in the next word
#   '--xx=[description]:msg:action' a value after "=" or in the next word
#   '(-y -z)-x[description]'       -x removes -y and -z from what is offered
#   '*-x[description]'             -x may be given more than once
#   '!-x'                          -x is understood but never offered
#   '1:msg:action'                 the first operand
#   '*:msg:action'                 every further operand
#
# An action is a list of words in parentheses, a list of words with their
# descriptions in double parentheses, the name of a function to call, or
# "->name", which sets $state so that the code after _arguments completes the
# value itself.
#
# "+ name" starts a group of specs; a group written "+ '(name)'" is mutually
# exclusive, so that giving one of its options removes the others. Group
# names may appear in exclusion lists like option names.
#
# The conventions of this file:
#
# * groups, and the options within a group, follow the order of the flags
#   they belong to, mostly alphabetical; the miscellaneous group and the
#   operands come last;
# * group names consist of lowercase letters, digits, underscores and
#   hyphens;
# * every spec of a negation option starts with $no, which holds "!" unless
#   negations are wanted, so that they are understood but not offered;
# * descriptions are short phrases in lowercase, without a final period.
#
# Origin and licence
#
# This script belongs to the zarnok project and is distributed under the
# terms of the project's own licence. It was written for zarnok and is not
# adapted from other code.
#
# vim: ft=zsh sw=2 ts=2 et
)zsh";

}  // namespace

// The list lands unquoted inside the array _encodings, so zsh itself expands the braces:
// "utf{,-}8" becomes utf8 and utf-8. The array is declared unique, so a label that two patterns
// yield is offered once. The comment lines at the head of the list stay in, as a zsh script may
// have comments between array elements. The end of the list is trimmed because the template has
// its own line break after the placeholder. Unlike the bash and PowerShell templates, this one has
// no leading line break to strip.
std::string render_zsh_completion() {
  return doc::replace_all(kTemplate, "!ENCODINGS!", doc::trim_ascii_whitespace_end(kEncodingList));
}

}  // namespace zk::core::flags::complete
