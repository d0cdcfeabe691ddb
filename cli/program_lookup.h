// Finding the program a name stands for, and passing a path to a program.
//
// One lookup serves every program the search starts (decompression
// programs, the preprocessor, the host-name program). An absolute name is
// used as given. Any other name, even one with "/" in it, is joined to each
// directory of PATH in turn (split at ":" with no quoting, empty entries
// skipped): the first runnable file wins. A relative name is therefore never
// taken from the current directory. Runnable means a regular file, after
// following links, that we may execute, so a directory or a non-executable
// file of the name is passed over.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_reader.h"
#include "platform/result.h"

namespace zk::cli {

// The path to start for `program`: `program` itself when it starts with "/"
// (not checked: starting it reports a missing program), else the first
// runnable "<directory>/<program>" along PATH. Fails with an Io error of kind
// Other: "system PATH environment variable not found" when PATH is unset,
// "{program}: could not find executable in PATH" when no directory has it.
platform::Result<std::string, CommandError> find_program_on_path(std::string_view program);

// Whether `path` names a regular file, after following links, with execute
// permission for us; false when its metadata cannot be read.
bool path_is_runnable(std::string_view path);

// `path` as a program argument that no program reads as an option: a
// relative path beginning with "-" gets "./" in front; others are unchanged.
std::string path_as_argument(std::string_view path);

}  // namespace zk::cli
