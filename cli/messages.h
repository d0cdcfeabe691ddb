// The program's messages on standard error and the process-wide switches
// that govern them.
//
// Three switches, all false at process start: whether non-fatal messages
// are printed, whether problems in ignore files are printed too, and whether
// a non-fatal error has happened (set, never cleared; it turns the exit
// status into 2). Program entry sets the first two from the command line;
// search workers read them and set the third from any thread. Stores are
// sequentially consistent, loads plain atomic loads.
//
// Every message is "zk: ", its text and a newline, written in one piece
// while holding the standard-output lock and then the standard-error lock.
// A message that cannot be written ends the process at once: with status 0
// when standard error is a broken pipe, 2 otherwise.
#pragma once

#include <string_view>

#include "platform/io_error.h"

namespace zk::cli {

// Whether non-fatal messages are printed (false under --no-messages).
bool messages_enabled();
void set_messages_enabled(bool enabled);

// Whether problems in ignore files are printed, when messages are too
// (false under --no-ignore-messages).
bool ignore_messages_enabled();
void set_ignore_messages_enabled(bool enabled);

// Whether a non-fatal error has happened.
bool errored();
// Records that a non-fatal error happened; never undone.
void set_errored();

// Writes "zk: ", `text` and "\n" to standard error under both output locks,
// whatever the switches say. Returns only when the write succeeded.
void write_message(std::string_view text);

// `write_message` when messages are enabled; nothing otherwise.
void print_message(std::string_view text);

// Ends the process after a failed write of a message: status 0 for a broken
// pipe, 2 for any other error.
[[noreturn]] void exit_after_failed_message(const platform::IoError& error);

}  // namespace zk::cli
