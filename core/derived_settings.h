// The settings of the high-level record that follow from other settings or
// from the machine: binary policies, colours, hyperlinks with the host name,
// statistics, the compiled type, glob and pre-glob matchers, colour mode,
// column, heading, quitting, terminator, threads, file names, the file
// separator, line numbers and memory maps, decided in that order (later
// rules read earlier results).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/high_args.h"

namespace zk::core {

// Fills the derived fields of `high`, whose run mode, paths, single_file,
// stdout_is_terminal and sort are already settled, from `low`. `cwd` roots
// the glob matchers. Fails only on a type, glob or pre-glob error, with its
// display as message.
platform::Result<void, platform::Error> derive_settings(const flags::LowLevelArgs& low, const MachineFacts& facts,
                                                        std::string_view cwd, HighLevelArgs& high);

// The host name for hyperlinks: the trimmed output of `program` when given
// and it yields one, else the system's host name (possibly none). Never
// reports a failure.
std::optional<std::string> hyperlink_host_name(const std::optional<OsString>& program);

}  // namespace zk::core
