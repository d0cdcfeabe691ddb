// The global git excludes file: found as git's own configuration names it.
//
// git's configuration files are read in git's order (the system file, then
// either the file `GIT_CONFIG_GLOBAL` names or the configuration
// directory's "git/config" followed by the home directory's ".gitconfig"),
// each in git's syntax, and the last "excludesfile" of a `[core]` section
// wins. Without one the file is "git/ignore" in the configuration directory;
// an empty value means there is no global file. Includes and a repository's
// own configuration are not read, and git is never run.
//
// Every failure of the lookup is silent: a file that is missing, not a
// regular file or unreadable is passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk::ignore {

// `HOME` when set and not empty, else the effective user's entry in the user
// database; none when neither gives a directory.
std::optional<std::string> home_directory();

// `XDG_CONFIG_HOME` when set and not empty, else ".config" in the home
// directory; none without either.
std::optional<std::string> configuration_directory();

// `text` with a leading "~/" or a bare "~" replaced by `home` (as git
// expands paths); "~user/..." and a "~" elsewhere stay. Unchanged without a
// home directory.
std::string expand_home(std::string_view text, const std::optional<std::string>& home);
// The same with `home_directory()`.
std::string expand_home(std::string_view text);

// The value of the last "excludesfile" key of a `[core]` section in the
// bytes of one git configuration file, unexpanded; an empty text when the
// last value is empty; none when no key gives a value. Reading stops at the
// first line git would refuse, keeping the values before it.
std::optional<std::string> parse_excludes_file(std::string_view bytes);

// The path of the global excludes file: the last value in git's
// configuration files, home-expanded (none when that value is empty), else
// "git/ignore" in the configuration directory (none without one).
std::optional<std::string> global_excludes_path();

}  // namespace zk::ignore
