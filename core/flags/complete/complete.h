// The shell completion scripts of --generate. The bash, fish and
// PowerShell scripts are generated from the flag table (every name of every
// flag, its summary and, for bash and fish, its values); the zsh script is
// written by hand, with the list of encoding labels put in.
#pragma once

#include <string>
#include <string_view>

namespace zk::core::flags::complete {

// The encoding labels in brace-expansion form, six comment lines first; 29
// lines ending with a newline. Fish and zsh expand it.
extern const std::string_view kEncodingList;

// The bash completion function _zk and its registration.
std::string render_bash_completion();

// The zsh completion functions _zk, _zk_encodings and _zk_types.
std::string render_zsh_completion();

// One fish "complete" line per flag name, values by completion kind.
std::string render_fish_completion();

// The PowerShell argument completer with one item per flag name.
std::string render_powershell_completion();

}  // namespace zk::core::flags::complete
