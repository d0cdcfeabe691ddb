// Debug records of what the walks leave out, and why.
//
// Each walk asks `skips_logged` once for an entry it leaves out (a single
// load of the logging facade's level) and, only when it is true, hands the
// entry and its reason to one of the writers below, which build one record
// at the Debug level with the target "zk::ignore::walk". An entry kept
// costs nothing here. Safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "ignore/ignore.h"
#include "platform/log.h"

namespace zk::ignore {

// Whether records of skipped entries are wanted now.
inline bool skips_logged() { return platform::log_level_enabled(platform::LogLevel::Debug); }

// "{path}: skipped: ..." naming what decided an ignore verdict: the ignore
// file and line and the rule, the override glob, the file type, or the
// hidden rule.
void log_ignored(std::string_view path, const IgnoreVerdict& verdict);
// "{path}: skipped: {size} bytes, larger than --max-filesize {limit}".
void log_too_large(std::string_view path, std::uint64_t size, std::uint64_t limit);
// "{path}: skipped: it is the file standard output writes to".
void log_own_output(std::string_view path);
// "{path}: not descended into: on another file system".
void log_other_file_system(std::string_view path);
// "{path}: not descended into: at the depth limit {max_depth}".
void log_depth_limit(std::string_view path, std::uint64_t max_depth);

}  // namespace zk::ignore
