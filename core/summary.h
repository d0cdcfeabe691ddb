// What both search drivers print once their walk is over: the statistics
// summary and the warning that nothing was searched.
//
// The summary is plain text (an empty line and eight lines of counts and
// seconds) for every output form but JSON, which gets one compact "summary"
// message. Either way it reaches the writer in one write; callers ignore a
// failure. The warning sets the error flag and is a message like any other:
// written under both output locks, ending the process when it cannot be.
#pragma once

#include <chrono>
#include <string>

#include "core/flags/low_args.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_writer.h"
#include "printer/search_stats.h"

namespace zk::core {

// The clock whose instants the summary's total time is measured between.
using SummaryClock = std::chrono::steady_clock;

// The summary text for `mode` of `total`, whose run took `total_time`: the
// eight text lines after an empty line, or for JSON the compact "summary"
// message and "\n".
std::string stats_summary_text(flags::SearchMode mode, const printer::SearchStats& total,
                               const printer::Duration& total_time);

// Writes the summary of `total` for a run that started at `start` (its
// total time ends now) to `writer` in one write; the writer's error, if any.
template <printer::ColorWriter Writer>
platform::Result<void, platform::IoError> write_stats_summary(flags::SearchMode mode,
                                                              const printer::SearchStats& total,
                                                              SummaryClock::time_point start, Writer& writer) {
  const printer::Duration total_time = printer::Duration::from_chrono(SummaryClock::now() - start);
  const std::string text = stats_summary_text(mode, total, total_time);
  return printer::write_all_to(writer, printer::byte_span(text), [](std::size_t) {});
}

// The warning's text after "zk: ".
inline constexpr std::string_view kNothingSearchedText =
    "No files were searched, which means zarnok probably applied a filter you didn't expect.\n"
    "Running with --debug will show why files are being skipped.";

// Sets the error flag and, while messages are enabled, prints the warning
// that no file was searched.
void report_nothing_searched();

}  // namespace zk::core
