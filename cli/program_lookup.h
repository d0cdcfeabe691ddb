// Finding the program a name stands for, and passing a path to a program.
//
// A name containing "/" is a path, used as given (relative to the current
// directory unless it starts with "/"). Any other name is looked up in the
// directories of PATH, split at ":" with no quoting, empty entries skipped:
// the first directory holding a runnable file of that name wins. Runnable
// means a regular file, after following links, that we may execute, so a
// directory or a non-executable file of the name is passed over.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_reader.h"
#include "platform/result.h"

namespace zk::cli {

// The path to start for `program`: `program` itself when it contains "/"
// (not checked: starting it reports a missing program), else the first
// runnable "<directory>/<program>" along PATH. Fails with an Io error of kind
// Other: "system PATH environment variable not found" when PATH is unset,
// "{program}: could not find executable in PATH" when no directory has it.
platform::Result<std::string, CommandError> find_program_on_path(std::string_view program);

// The first runnable "<directory>/<program>" along PATH, whatever `program`
// holds (a name with "/" is joined to each directory too); the errors of
// find_program_on_path.
platform::Result<std::string, CommandError> search_path_for(std::string_view program);

// Whether `path` names a regular file, after following links, with execute
// permission for us; false when its metadata cannot be read.
bool path_is_runnable(std::string_view path);

// `path` as a program argument that no program reads as an option: a
// relative path beginning with "-" gets "./" in front; others are unchanged.
std::string path_as_argument(std::string_view path);

}  // namespace zk::cli
