// The summary printer: one line per file, or nothing, in place of the
// matching lines: the number of matching lines, the number of matches, the
// paths of files with a match or without one, or nothing at all (quiet).
//
// The per-file sink only counts while the file is searched and writes its
// line when the file is finished, after taking the statistics, so that line
// is not part of the bytes printed. Without statistics the kinds that need
// no count (files with a match, quiet) stop a file at its first match. A
// file whose search met a binary byte under the quit policy is neither
// counted nor listed by the count kinds; the path-with-match and quiet kinds
// keep their count (every match counted under that policy lies before the
// binary byte), so gathering statistics never changes which files are
// listed or matched.
//
// Templates over the matcher, the output writer and the searcher, like the
// standard printer. A sink borrows its printer; both belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_spec.h"
#include "printer/color_writer.h"
#include "printer/counting_writer.h"
#include "printer/hyperlink.h"
#include "printer/hyperlink_writer.h"
#include "printer/match_collection.h"
#include "printer/printable_path.h"
#include "printer/search_stats.h"
#include "printer/sink_support.h"
#include "searcher/line_buffer.h"
#include "searcher/sink.h"

namespace zk::printer {

// What the summary printer reports.
enum class SummaryKind : std::uint8_t { Count, CountMatches, PathWithMatch, PathWithoutMatch, Quiet };

// The debug name of a kind: its variant name, as in "PathWithMatch".
std::string_view summary_kind_name(SummaryKind kind);

// Every setting of the summary printer; the field separator is a shared
// immutable record.
struct SummaryPrinterConfig {
  // What is reported.
  SummaryKind kind = SummaryKind::Count;
  // Only the path colour is used.
  PrinterColors colors;
  // Hyperlinks around printed paths (shared).
  HyperlinkSettings hyperlink;
  // Gather statistics for each file.
  bool stats = false;
  // Print the path before a count.
  bool with_filename = true;
  // Matched events per file after which the search stops.
  std::optional<std::uint64_t> max_count;
  // In the count kinds, print nothing for a file without a match.
  bool exclude_zero = true;
  // Between the path and the count.
  std::shared_ptr<const std::string> field_separator = std::make_shared<const std::string>(":");
  // Replaces every "/" of printed paths.
  std::optional<std::uint8_t> path_separator;
  // Written after a path in place of the field separator or the line
  // terminator.
  std::optional<std::uint8_t> path_terminator;
};

template <ColorWriter W>
class SummaryPrinter;

// Fills a configuration and builds printers from it.
class SummaryPrinterBuilder {
 public:
  // A builder holding the default configuration.
  SummaryPrinterBuilder() = default;

  // The configuration built so far.
  const SummaryPrinterConfig& config() const { return config_; }

  SummaryPrinterBuilder& set_kind(SummaryKind kind) { config_.kind = kind; return *this; }
  SummaryPrinterBuilder& set_colors(PrinterColors colors) { config_.colors = colors; return *this; }
  SummaryPrinterBuilder& set_hyperlink(HyperlinkSettings hyperlink) {
    config_.hyperlink = std::move(hyperlink);
    return *this;
  }
  SummaryPrinterBuilder& set_stats(bool yes) { config_.stats = yes; return *this; }
  SummaryPrinterBuilder& set_with_filename(bool yes) { config_.with_filename = yes; return *this; }
  SummaryPrinterBuilder& set_max_count(std::optional<std::uint64_t> limit) {
    config_.max_count = limit;
    return *this;
  }
  SummaryPrinterBuilder& set_exclude_zero(bool yes) { config_.exclude_zero = yes; return *this; }
  SummaryPrinterBuilder& set_field_separator(std::string separator) {
    config_.field_separator = std::make_shared<const std::string>(std::move(separator));
    return *this;
  }
  SummaryPrinterBuilder& set_path_separator(std::optional<std::uint8_t> separator) {
    config_.path_separator = separator;
    return *this;
  }
  SummaryPrinterBuilder& set_path_terminator(std::optional<std::uint8_t> terminator) {
    config_.path_terminator = terminator;
    return *this;
  }

  // A printer over `writer` with a copy of the configuration.
  template <ColorWriter W>
  SummaryPrinter<W> build(W writer) const {
    return SummaryPrinter<W>(config_, std::move(writer));
  }

 private:
  SummaryPrinterConfig config_;
};

template <matcher::PatternMatcher M, ColorWriter W>
class SummaryFileSink;

// One printer per output; it serves every file its thread searches.
template <ColorWriter W>
class SummaryPrinter : public PrinterCore<SummaryPrinterConfig, W> {
 public:
  using PrinterCore<SummaryPrinterConfig, W>::PrinterCore;
  using PrinterCore<SummaryPrinterConfig, W>::config;

  // The sink for one file at `path`. The path is kept when file names are
  // printed or the kind lists paths.
  template <matcher::PatternMatcher M>
  SummaryFileSink<M, W> sink_with_path(const M& matcher, std::string_view path) {
    const bool keep = config().with_filename || config().kind == SummaryKind::PathWithMatch ||
                      config().kind == SummaryKind::PathWithoutMatch;
    return SummaryFileSink<M, W>(matcher, *this, keep ? std::optional<std::string_view>(path) : std::nullopt);
  }

  // A sink with no path at all (an input without a name).
  template <matcher::PatternMatcher M>
  SummaryFileSink<M, W> sink_without_path(const M& matcher) {
    return SummaryFileSink<M, W>(matcher, *this, std::nullopt);
  }
};

// The summary printer's sink for one file: it counts while the file is
// searched and prints the file's line at the finish. Operations answer true
// to go on, false to stop the file's search, or an I/O error.
template <matcher::PatternMatcher M, ColorWriter W>
class SummaryFileSink {
 public:
  SummaryFileSink(const M& matcher, SummaryPrinter<W>& printer, std::optional<std::string_view> path)
      : matcher_(&matcher),
        printer_(&printer),
        hyperlink_writer_(printer.config().hyperlink),
        started_at_(monotonic_now()) {
    const SummaryPrinterConfig& config = printer.config();
    if (path) {
      path_.emplace(*path);
      path_->with_separator(config.path_separator);
    }
    if (config.kind == SummaryKind::CountMatches || config.stats) stats_.emplace();
  }

  // The file's path as printed; absent when no path is shown.
  const std::optional<PrintablePath>& path() const { return path_; }
  // Matched events counted so far (matches, in multi-line matching).
  std::uint64_t match_count() const { return match_count_; }

  // True when the file is one to report: it matched, or, when listing files
  // without a match, it did not.
  bool has_match() const {
    if (printer_->config().kind == SummaryKind::PathWithoutMatch) return match_count_ == 0;
    return match_count_ > 0;
  }
  // The file's statistics, when kept (always when counting matches).
  const std::optional<SearchStats>& stats() const { return stats_; }

  // Starts the file: a new per-file byte count, the count zero; fails when
  // a kind that lists paths has none, and stops under a maximum count of 0.
  template <typename Searcher>
  platform::Result<bool, platform::IoError> begin(const Searcher& searcher) {
    const SummaryPrinterConfig& config = printer_->config();
    if ((config.kind == SummaryKind::PathWithMatch || config.kind == SummaryKind::PathWithoutMatch) && !path_) {
      std::string message = "output kind ";
      message += summary_kind_name(config.kind);
      message += " requires a file path";
      return platform::make_err(platform::IoError::other(std::move(message)));
    }
    printer_->writer().start_file();
    started_at_ = monotonic_now();
    match_count_ = 0;
    binary_offset_.reset();
    multi_line_ = searcher.multi_line() && !matcher::excludes_line_terminator(*matcher_, searcher.line_terminator());
    return !(config.max_count && *config.max_count == 0);
  }

  // One matched event (its bytes, and the buffer with their range in it).
  template <typename Searcher, typename Lines>
  platform::Result<bool, platform::IoError> matched(const Searcher& searcher, const Lines& lines) {
    const SummaryPrinterConfig& config = printer_->config();
    const matcher::LineTerminator terminator = searcher.line_terminator();
    const bool multi_line = multi_line_;
    // A multi-line event counts the matches it holds; an inverted event is
    // one line that holds none, and counts as that line.
    const bool counts_matches = multi_line && !searcher.invert_match();
    if (!stats_ && !counts_matches) {
      ++match_count_;
    } else {
      auto counted = count_matches(searcher, lines.buffer, matcher::MatchRange(lines.range_start, lines.range_end));
      if (!counted.ok()) return std::move(counted).take_error();
      const std::uint64_t found = counted.value();
      match_count_ += counts_matches ? found : 1;
      if (stats_) {
        stats_->add_matches(found);
        stats_->add_matched_lines(count_lines(lines.bytes, terminator));
      }
    }
    if (!stats_ && (config.kind == SummaryKind::PathWithMatch || config.kind == SummaryKind::Quiet)) return false;
    return !(config.max_count && match_count_ >= *config.max_count);
  }

  // True when the file's matched events are counted one each and nothing
  // else is taken from them (no statistics, no multi-line matching): a run
  // of matched lines may then come as one number.
  template <typename Searcher>
  bool counts_line_runs(const Searcher&) const {
    return !stats_ && !multi_line_;
  }

  // `count` consecutive one-line matched events, as counts_line_runs
  // allows: what `count` calls of matched would count, up to the first that
  // stops the file.
  template <typename Searcher>
  searcher::LineRunAnswer matched_line_run(const Searcher&, std::uint64_t count) {
    const SummaryPrinterConfig& config = printer_->config();
    std::uint64_t taken = count;
    bool go_on = true;
    if (config.kind == SummaryKind::PathWithMatch || config.kind == SummaryKind::Quiet) {
      taken = std::min<std::uint64_t>(count, 1);
      go_on = count == 0;
    } else if (config.max_count) {
      // The event that reaches the maximum is the last one taken; at or
      // past it already, the next event stops at once.
      const std::uint64_t left = match_count_ < *config.max_count ? *config.max_count - match_count_ : 1;
      if (count >= left) {
        taken = left;
        go_on = false;
      }
    }
    match_count_ += taken;
    return searcher::LineRunAnswer{taken, go_on};
  }

  // Context lines, breaks and binary bytes are not counted: they continue.
  template <typename Searcher, typename Line>
  platform::Result<bool, platform::IoError> context(const Searcher&, const Line&) {
    return true;
  }
  template <typename Searcher>
  platform::Result<bool, platform::IoError> context_break(const Searcher&) {
    return true;
  }
  template <typename Searcher>
  platform::Result<bool, platform::IoError> binary_data(const Searcher&, std::uint64_t) {
    return true;
  }

  // The end of the file: statistics, then its line.
  template <typename Searcher, typename Finish>
  platform::Result<void, platform::IoError> finish(const Searcher& searcher, const Finish& finish) {
    const SummaryPrinterConfig& config = printer_->config();
    binary_offset_ = finish.binary_byte_offset;
    if (stats_) {
      add_finished_search(*stats_, started_at_, match_count_ > 0, finish.byte_count, printer_->writer().file_count());
    }
    const bool lists_first_match = config.kind == SummaryKind::PathWithMatch || config.kind == SummaryKind::Quiet;
    if (binary_offset_ && searcher.binary_policy().kind == searcher::BinaryKind::Quit && !lists_first_match) {
      match_count_ = 0;
      return {};
    }
    const bool show_count = !config.exclude_zero || match_count_ > 0;
    const matcher::LineTerminator terminator = searcher.line_terminator();
    switch (config.kind) {
      case SummaryKind::Count:
        if (!show_count) return {};
        return write_count_line(match_count_, terminator);
      case SummaryKind::CountMatches:
        if (!stats_) platform::fatal_internal_error("CountMatches should enable stats tracking");
        if (!show_count) return {};
        return write_count_line(stats_->matches(), terminator);
      case SummaryKind::PathWithMatch:
        if (match_count_ == 0) return {};
        return write_path_line(terminator);
      case SummaryKind::PathWithoutMatch:
        if (match_count_ != 0) return {};
        return write_path_line(terminator);
      case SummaryKind::Quiet: return {};
    }
    return {};
  }

 private:
  // The number of matches that start inside `range` of `buffer`
  // (for_each_event_match).
  template <typename Searcher>
  platform::Result<std::uint64_t, platform::IoError> count_matches(const Searcher& searcher, std::string_view buffer,
                                                                  matcher::MatchRange range) const {
    std::uint64_t count = 0;
    auto searched = for_each_event_match(searcher, *matcher_, buffer, static_cast<std::size_t>(range.start()),
                                         static_cast<std::size_t>(range.end()), [&](matcher::MatchRange) { ++count; });
    if (!searched.ok()) return std::move(searched).take_error();
    return count;
  }

  // The path in its colour, inside a link when one can be made.
  platform::Result<void, platform::IoError> write_path() {
    auto& writer = printer_->writer();
    auto opened = hyperlink_writer_.begin_for_path(*path_, std::nullopt, std::nullopt, writer.inner());
    if (!opened.ok()) return std::move(opened).take_error();
    if (auto set = writer.inner().set_color(printer_->config().colors.path()); !set.ok()) return set;
    if (auto written = writer.write_all(path_->bytes()); !written.ok()) return written;
    if (auto reset = writer.inner().reset_color(); !reset.ok()) return reset;
    return hyperlink_writer_.end(opened.value(), writer.inner());
  }

  platform::Result<void, platform::IoError> write_path_terminator_or(std::string_view otherwise) {
    const auto& terminator = printer_->config().path_terminator;
    if (terminator) {
      const char byte[1] = {static_cast<char>(*terminator)};
      return printer_->writer().write_all(std::string_view(byte, 1));
    }
    return printer_->writer().write_all(otherwise);
  }

  platform::Result<void, platform::IoError> write_count_line(std::uint64_t count,
                                                             matcher::LineTerminator terminator) {
    if (path_) {
      if (auto written = write_path(); !written.ok()) return written;
      if (auto written = write_path_terminator_or(*printer_->config().field_separator); !written.ok()) {
        return written;
      }
    }
    if (auto written = printer_->writer().write_formatted(count); !written.ok()) return written;
    return printer_->writer().write_all(terminator.as_bytes());
  }

  platform::Result<void, platform::IoError> write_path_line(matcher::LineTerminator terminator) {
    if (!path_) return {};
    if (auto written = write_path(); !written.ok()) return written;
    return write_path_terminator_or(terminator.as_bytes());
  }

  const M* matcher_;
  SummaryPrinter<W>* printer_;
  HyperlinkWriter hyperlink_writer_;
  std::optional<PrintablePath> path_;
  MonotonicInstant started_at_;
  std::uint64_t match_count_ = 0;
  std::optional<SearchStats> stats_;
  std::optional<std::uint64_t> binary_offset_;
  // Multi-line matching is in effect for the file (set at begin): events
  // count their matches.
  bool multi_line_ = false;
};

}  // namespace zk::printer
