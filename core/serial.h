// The single-threaded drivers: the search and the file listing on the
// calling thread, in walk order or in the requested sort order, printing
// straight to standard output.
//
// The search walks (sorting first when asked), then builds the matcher,
// searcher, printer and worker, searches every haystack, reports a failed
// one as "zk: {path}: {error}" and goes on, and stops at the first match
// under --quiet without statistics, or quietly when standard output is a
// broken pipe (the file being printed then counts as matched, so the status
// is 0 unless an error was reported before). The listing prints each
// haystack's path. Both flush standard output at the end: a broken pipe
// still ends quietly, any other failure is the driver's error, so output cut
// short never ends with a success status.
#pragma once

#include "core/high_args.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core {

// Searches every haystack of the record in output mode `mode`; whether any
// matched, or the error of configuring the walk, building the matcher or the
// worker, or of the final flush.
platform::Result<bool, platform::Error> search_serially(const HighLevelArgs& args, SearchMode mode);

// Prints the path of every haystack of the record; whether there was one,
// or the error of configuring the walk or of writing standard output.
platform::Result<bool, platform::Error> list_files_serially(const HighLevelArgs& args);

}  // namespace zk::core
