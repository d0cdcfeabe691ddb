// Program entry: everything between the process entry and the exit status.
//
// `main` installs the logger, parses the command line, sets the message
// switches and the log level, and, unless a special mode was asked for or
// --no-config was given, reads the configuration file and parses its
// arguments followed by the command line's into a fresh record. The record
// becomes the high-level arguments, `run` turns the outcome into an exit
// status, and a fatal error is printed as "zk: " and its chain of causes
// (even under --no-messages) with status 2, unless a broken pipe stands
// anywhere in the chain: then nothing is printed and the status is 0.
#pragma once

#include "core/parse_outcome.h"
#include "core/run.h"

namespace zk::core {

// The low-level phase: the command line, and the configuration file when
// allowed, parsed into a record, a special mode or an error. Sets the
// message switches and the log level after each successful parse.
LowLevelOutcome parse_low_level();

// `parse_low_level`, with a record converted to the high-level arguments.
ParseOutcome parse_command_line();

// The whole program; returns the exit status.
ExitStatus main();

}  // namespace zk::core
