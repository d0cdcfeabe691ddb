// The standard printer: search results as lines of text, each with an
// optional prefix of path, line number, column and byte offset.
//
// `StandardPrinterConfig` holds every setting; its byte strings are shared,
// immutable, atomically counted records, so configurations and printers
// copy by taking references. `StandardPrinterBuilder` fills one and builds
// printers over an output writer (a `PrintBuffer` or a `StdoutStream`),
// each wrapped in its own `CountingWriter`. A printer makes one
// `StandardFileSink` per file; the searcher drives the sink, which keeps the
// maximum-count and after-context bookkeeping, writes the binary-file
// notice and the statistics, finds the matches inside each event again and
// replaces them when asked (match_collection.h), and hands each event to
// `StandardLineWriter`, which writes its exact bytes: the separator between
// files, the heading, the prefix (the hyperlink spans its fields, never the
// final separator), and the line as a whole, as its matches only, or once
// per match, in single-line or line-by-line multi-line layouts, with
// coloured match runs and over-long lines shortened by grapheme clusters or
// replaced by a notice.
//
// Events without match positions take the fast layouts, which never search
// and write the bytes with at most one added terminator; under only-matching
// a matched event without positions prints nothing. Where each line is
// printed as it is (no colour or link, no trimming, limits or positions),
// the sink also takes a block of matched lines in one call and writes it at
// once: the bytes themselves when no prefix field is on, else each line
// behind its prefix, gathered in the printer's scratch; the bytes are those
// the lines would give one by one.
//
// Everything is a template over the matcher, the output writer and the
// searcher, so every call is bound at compile time. A sink borrows its
// printer for its lifetime; both belong to one thread.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
#include "regex/syntax/unicode/escape.h"
#include "regex/syntax/unicode/grapheme.h"
#include "searcher/line_buffer.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace zk::printer {

// A shared immutable byte string, and a shared immutable optional one.
using SharedBytes = std::shared_ptr<const std::string>;
using SharedOptionalBytes = std::shared_ptr<const std::optional<std::string>>;

// Every setting of the standard printer. The defaults print paths inline,
// "--" between context groups, ":" after the prefix fields of matching
// lines and "-" after those of context lines, with no colour, no hyperlink
// and no line-length limit.
struct StandardPrinterConfig {
  // Path, line-number, column (and byte offset) and match colours.
  PrinterColors colors;
  // How paths become terminal hyperlinks (shared).
  HyperlinkSettings hyperlink;
  // Gather statistics for each file.
  bool stats = false;
  // The path once, on its own line, before a file's first output.
  bool heading = false;
  // Print paths at all: inline, as heading, and in the binary notice.
  bool with_filename = true;
  // Each match's text on its own output line.
  bool only_matching = false;
  // The whole line once per match, each copy with its own prefix.
  bool line_per_match = false;
  // With `line_per_match` in multi-line output, only a match's first line.
  bool first_line_only_per_match = false;
  // Text that replaces every match in printed lines.
  SharedOptionalBytes replacement = std::make_shared<const std::optional<std::string>>();
  // Lines longer than this many bytes are not printed whole.
  std::optional<std::uint64_t> max_columns;
  // A preview of such lines in place of an omission notice.
  bool max_columns_preview = false;
  // Matched events per file after which the search stops, once the
  // after-context is printed.
  std::optional<std::uint64_t> max_count;
  // The 1-based column of a match in the prefix.
  bool column = false;
  // The absolute byte offset of the printed line in the prefix.
  bool byte_offset = false;
  // Strip leading ASCII whitespace from printed lines.
  bool trim = false;
  // Line written before a file's output when an earlier file printed some.
  SharedOptionalBytes search_separator = std::make_shared<const std::optional<std::string>>();
  // Line written between context groups that are not adjacent.
  SharedOptionalBytes context_separator = std::make_shared<const std::optional<std::string>>("--");
  // Written after each prefix field of a matching line.
  SharedBytes field_match_separator = std::make_shared<const std::string>(":");
  // Written after each prefix field of a context line.
  SharedBytes field_context_separator = std::make_shared<const std::string>("-");
  // Replaces every "/" of printed paths.
  std::optional<std::uint8_t> path_separator;
  // Written after a path in place of the field separator (inline) or the
  // line terminator (heading).
  std::optional<std::uint8_t> path_terminator;
};

template <ColorWriter W>
class StandardPrinter;

// Fills a configuration and builds printers from it; stays usable after
// building. A shared setting's setter makes a new record, so printers
// already built keep the old one.
class StandardPrinterBuilder {
 public:
  // A builder holding the default configuration.
  StandardPrinterBuilder() = default;

  // The configuration built so far.
  const StandardPrinterConfig& config() const { return config_; }

  StandardPrinterBuilder& set_colors(PrinterColors colors) { config_.colors = colors; return *this; }
  StandardPrinterBuilder& set_hyperlink(HyperlinkSettings hyperlink) {
    config_.hyperlink = std::move(hyperlink);
    return *this;
  }
  StandardPrinterBuilder& set_stats(bool yes) { config_.stats = yes; return *this; }
  StandardPrinterBuilder& set_heading(bool yes) { config_.heading = yes; return *this; }
  StandardPrinterBuilder& set_with_filename(bool yes) { config_.with_filename = yes; return *this; }
  StandardPrinterBuilder& set_only_matching(bool yes) { config_.only_matching = yes; return *this; }
  StandardPrinterBuilder& set_line_per_match(bool yes) { config_.line_per_match = yes; return *this; }
  StandardPrinterBuilder& set_first_line_only_per_match(bool yes) {
    config_.first_line_only_per_match = yes;
    return *this;
  }
  StandardPrinterBuilder& set_replacement(std::optional<std::string> replacement) {
    config_.replacement = std::make_shared<const std::optional<std::string>>(std::move(replacement));
    return *this;
  }
  StandardPrinterBuilder& set_max_columns(std::optional<std::uint64_t> limit) {
    config_.max_columns = limit;
    return *this;
  }
  StandardPrinterBuilder& set_max_columns_preview(bool yes) { config_.max_columns_preview = yes; return *this; }
  StandardPrinterBuilder& set_max_count(std::optional<std::uint64_t> limit) {
    config_.max_count = limit;
    return *this;
  }
  StandardPrinterBuilder& set_column(bool yes) { config_.column = yes; return *this; }
  StandardPrinterBuilder& set_byte_offset(bool yes) { config_.byte_offset = yes; return *this; }
  StandardPrinterBuilder& set_trim(bool yes) { config_.trim = yes; return *this; }
  StandardPrinterBuilder& set_search_separator(std::optional<std::string> separator) {
    config_.search_separator = std::make_shared<const std::optional<std::string>>(std::move(separator));
    return *this;
  }
  StandardPrinterBuilder& set_context_separator(std::optional<std::string> separator) {
    config_.context_separator = std::make_shared<const std::optional<std::string>>(std::move(separator));
    return *this;
  }
  StandardPrinterBuilder& set_field_match_separator(std::string separator) {
    config_.field_match_separator = std::make_shared<const std::string>(std::move(separator));
    return *this;
  }
  StandardPrinterBuilder& set_field_context_separator(std::string separator) {
    config_.field_context_separator = std::make_shared<const std::string>(std::move(separator));
    return *this;
  }
  StandardPrinterBuilder& set_path_separator(std::optional<std::uint8_t> separator) {
    config_.path_separator = separator;
    return *this;
  }
  StandardPrinterBuilder& set_path_terminator(std::optional<std::uint8_t> terminator) {
    config_.path_terminator = terminator;
    return *this;
  }

  // A printer over `writer` with a copy of the configuration and both byte
  // counts zero.
  template <ColorWriter W>
  StandardPrinter<W> build(W writer) const {
    return StandardPrinter<W>(config_, std::move(writer));
  }

 private:
  StandardPrinterConfig config_;
};

template <matcher::PatternMatcher M, ColorWriter W>
class StandardFileSink;

// One printer per output; it serves every file its thread searches. A copy
// (for a writer that can be copied, the print buffer) has its own writer
// with its contents and counts and shares the configuration's records.
template <ColorWriter W>
class StandardPrinter : public PrinterCore<StandardPrinterConfig, W> {
 public:
  using PrinterCore<StandardPrinterConfig, W>::PrinterCore;
  // The match positions of the event being printed, relative to its bytes;
  // scratch reused from event to event.
  std::vector<matcher::MatchRange>& match_positions() { return match_positions_; }
  // The prefixed lines of a block being printed; scratch reused from block
  // to block.
  std::string& block_scratch() { return block_scratch_; }

  // The sink for one file at `path`.
  template <matcher::PatternMatcher M>
  StandardFileSink<M, W> sink_with_path(const M& matcher, std::string_view path) {
    return StandardFileSink<M, W>(matcher, *this, path);
  }

 private:
  std::vector<matcher::MatchRange> match_positions_;
  std::string block_scratch_;
};

// The view of one event that the line writer prints.
struct StandardLineRecord {
  // The event's bytes: one line, or every line of a multi-line match.
  std::string_view bytes;
  // Positions inside `bytes`, increasing, not overlapping; empty when none
  // were recorded.
  std::span<const matcher::MatchRange> matches;
  // The positions before any replacement.
  std::span<const matcher::MatchRange> unreplaced_matches;
  // The offset in the file of the first byte.
  std::uint64_t absolute_offset = 0;
  // That of the first line, when line numbers are on.
  std::optional<std::uint64_t> line_number;
  // A context line (else a matched event).
  bool is_context = false;
};

// Advances `start` over leading tab, line feed, vertical tab, form feed,
// carriage return and space, stopping at the first other byte or at a byte
// of the terminator.
inline void trim_leading_ascii_space(std::string_view bytes, matcher::LineTerminator terminator,
                                     std::size_t& start, std::size_t end) {
  if (start > end) platform::fatal_internal_error("a range's start passed its end");
  while (start < end) {
    const auto byte = static_cast<std::uint8_t>(bytes[start]);
    const bool space = byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' || byte == ' ';
    if (!space) break;
    const bool terminator_byte =
        terminator.is_crlf() ? (byte == '\r' || byte == '\n') : byte == terminator.as_byte();
    if (terminator_byte) break;
    ++start;
  }
}

// Writes one event of a standard sink; made per event.
template <typename Sink, typename Searcher>
class StandardLineWriter {
 public:
  StandardLineWriter(const Searcher& searcher, Sink& sink, const StandardLineRecord& record)
      : searcher_(searcher), sink_(sink), record_(record) {}

  // Writes the event: the search start, then its layout.
  platform::Result<void, platform::IoError> write_event() {
    if (auto started = write_search_start(); !started.ok()) return started;
    const bool multi_line = !record_.is_context && multi_line_effective(searcher_, sink_.matcher());
    if (record_.matches.empty()) {
      // Only the matched parts are printed, and a matched event without
      // any has none.
      if (!record_.is_context && sink_.printer().config().only_matching) return {};
      return multi_line ? write_fast_multi_line() : write_fast();
    }
    return multi_line ? write_slow_multi_line() : write_slow_single_line();
  }

  // Before a file's first byte of output: the separator after an earlier
  // file's output, then the heading.
  platform::Result<void, platform::IoError> write_search_start() {
    auto& writer = sink_.printer().writer();
    if (writer.file_count() > 0) return {};
    const StandardPrinterConfig& config = sink_.printer().config();
    if (*config.search_separator && writer.earlier_total() > 0) {
      if (auto written = write(**config.search_separator); !written.ok()) return written;
      if (auto written = write_terminator(); !written.ok()) return written;
    }
    if (config.heading && sink_.path()) {
      if (auto written = write_linked_path(); !written.ok()) return written;
      if (config.path_terminator) return write_byte(*config.path_terminator);
      return write_terminator();
    }
    return {};
  }

  // The prefix of one output line: path, line number, column and byte
  // offset, each followed by its separator, the hyperlink around the fields.
  platform::Result<void, platform::IoError> write_prefix(std::uint64_t absolute_offset,
                                                        std::optional<std::uint64_t> line_number,
                                                        std::optional<std::uint64_t> column) {
    const StandardPrinterConfig& config = sink_.printer().config();
    const auto& path = sink_.path();
    bool link = false;
    if (path && (config.hyperlink.format().uses_line() || !config.heading)) {
      auto opened = open_hyperlink(line_number, column);
      if (!opened.ok()) return std::move(opened).take_error();
      link = opened.value();
    }
    Pending pending = Pending::None;
    if (!config.heading && path) {
      if (auto written = write_pending(pending); !written.ok()) return written;
      if (auto written = write_colored(path->bytes(), config.colors.path()); !written.ok()) return written;
      pending = config.path_terminator ? Pending::PathTerminator : Pending::FieldSeparator;
    }
    if (line_number) {
      if (auto written = write_pending(pending); !written.ok()) return written;
      if (auto written = write_number_colored(*line_number, config.colors.line()); !written.ok()) return written;
      pending = Pending::FieldSeparator;
    }
    if (config.column && column) {
      if (auto written = write_pending(pending); !written.ok()) return written;
      if (auto written = write_number_colored(*column, config.colors.column()); !written.ok()) return written;
      pending = Pending::FieldSeparator;
    }
    if (config.byte_offset) {
      if (auto written = write_pending(pending); !written.ok()) return written;
      if (auto written = write_number_colored(absolute_offset, config.colors.column()); !written.ok()) {
        return written;
      }
      pending = Pending::FieldSeparator;
    }
    if (auto closed = close_hyperlink(link); !closed.ok()) return closed;
    return write_pending(pending);
  }

  // The record's bytes, whole lines printed as write_fast prints each on its
  // own, for a sink whose lines take no colour, link, trimming or column
  // limit: in one write when no prefix field is on, else with the prefixes
  // gathered in the printer's scratch, written whenever it holds about
  // kBlockScratchSize bytes; a line of that size or more is written from the
  // record behind the prefixes gathered, so the scratch never grows to hold
  // a copy of a long line. Only the last line may lack its terminator.
  platform::Result<void, platform::IoError> write_plain_block() {
    if (auto started = write_search_start(); !started.ok()) return started;
    const StandardPrinterConfig& config = sink_.printer().config();
    const std::string_view bytes = record_.bytes;
    const std::uint8_t byte = terminator().as_byte();
    const bool open_last_line = bytes.empty() || static_cast<std::uint8_t>(bytes.back()) != byte;
    const bool inline_path = !config.heading && sink_.path();
    if (!inline_path && !record_.line_number && !config.byte_offset) {
      if (auto written = write(bytes); !written.ok()) return written;
      return open_last_line ? write_terminator() : platform::Result<void, platform::IoError>{};
    }
    const std::string_view separator = *config.field_match_separator;
    std::string& out = sink_.printer().block_scratch();
    out.clear();
    std::optional<std::uint64_t> line_number = record_.line_number;
    std::uint64_t offset = record_.absolute_offset;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::optional<std::size_t> found = searcher::find_byte(bytes.substr(start), byte);
      const std::size_t end = found ? start + *found + 1 : bytes.size();
      if (inline_path) {
        out += sink_.path()->bytes();
        if (config.path_terminator) {
          out += static_cast<char>(*config.path_terminator);
        } else {
          out += separator;
        }
      }
      if (line_number) {
        append_decimal(out, *line_number);
        out += separator;
        ++*line_number;
      }
      if (config.byte_offset) {
        append_decimal(out, offset);
        out += separator;
      }
      const std::string_view line = bytes.substr(start, end - start);
      if (line.size() >= kBlockScratchSize) {
        if (auto written = write(out); !written.ok()) return written;
        out.clear();
        if (auto written = write(line); !written.ok()) return written;
      } else {
        out += line;
      }
      offset += end - start;
      start = end;
      if (out.size() >= kBlockScratchSize && start < bytes.size()) {
        if (auto written = write(out); !written.ok()) return written;
        out.clear();
      }
    }
    if (open_last_line) out += terminator().as_bytes();
    return write(out);
  }

  // The line's bytes (leading space trimmed when asked) and the terminator
  // when they lack one; a line longer than the column limit (counting its
  // terminator) goes to write_long_line with the record's matches.
  platform::Result<void, platform::IoError> write_plain_line(std::string_view line) {
    return write_plain_line(line, record_.matches);
  }

  // As above, an over-long line going to write_long_line with `matches`,
  // positions relative to `line`.
  platform::Result<void, platform::IoError> write_plain_line(std::string_view line,
                                                            std::span<const matcher::MatchRange> matches) {
    const StandardPrinterConfig& config = sink_.printer().config();
    std::size_t start = 0;
    if (config.trim) trim_leading_ascii_space(line, terminator(), start, line.size());
    if (config.max_columns && line.size() - start > *config.max_columns) {
      std::size_t index = 0;
      return write_long_line(line, start, line.size(), matches, index);
    }
    const std::string_view bytes = line.substr(start);
    if (auto written = write(bytes); !written.ok()) return written;
    if (bytes.empty() || static_cast<std::uint8_t>(bytes.back()) != terminator().as_byte()) {
      return write_terminator();
    }
    return {};
  }

  // [start, end) of `bytes` without its terminator, the parts inside
  // `matches` (from `index`, which advances) in the match colour. Touching
  // matches form one run; an empty match is never coloured; no terminator
  // is written.
  platform::Result<void, platform::IoError> write_match_runs(std::string_view bytes, std::size_t start,
                                                            std::size_t end,
                                                            std::span<const matcher::MatchRange> matches,
                                                            std::size_t& index) {
    trim_line_end(bytes, terminator(), start, end);
    if (matches.empty()) return write(bytes.substr(start, end - start));
    while (start < end) {
      const matcher::MatchRange m = matches[index];
      if (m.end() <= start) {
        if (index + 1 < matches.size()) {
          ++index;
          continue;
        }
        if (auto ended = end_match_color(); !ended.ok()) return ended;
        if (auto written = write(bytes.substr(start, end - start)); !written.ok()) return written;
        break;
      }
      if (start < m.start()) {
        const std::size_t until = end < m.start() ? end : static_cast<std::size_t>(m.start());
        if (auto ended = end_match_color(); !ended.ok()) return ended;
        if (auto written = write(bytes.substr(start, until - start)); !written.ok()) return written;
        start = until;
      } else {
        const std::size_t until = end < m.end() ? end : static_cast<std::size_t>(m.end());
        if (auto started = start_match_color(); !started.ok()) return started;
        if (auto written = write(bytes.substr(start, until - start)); !written.ok()) return written;
        start = until;
      }
    }
    return end_match_color();
  }

  // An over-long [start, end) of `bytes`: with the preview, its first
  // max_columns grapheme clusters with their match runs and how much was
  // left out; without it, a notice in its place. Ends with the terminator.
  platform::Result<void, platform::IoError> write_long_line(std::string_view bytes, std::size_t start,
                                                           std::size_t end,
                                                           std::span<const matcher::MatchRange> matches,
                                                           std::size_t& index) {
    if (start > end) platform::fatal_internal_error("a range's start passed its end");
    const StandardPrinterConfig& config = sink_.printer().config();
    platform::Result<void, platform::IoError> written;
    if (config.max_columns_preview) {
      const std::size_t clusters = config.max_columns ? static_cast<std::size_t>(*config.max_columns) : 0;
      const std::size_t shown =
          start + regex::syntax::unicode::grapheme_clusters_prefix_length(bytes.substr(start, end - start), clusters);
      if (auto runs = write_match_runs(bytes, start, shown, matches, index); !runs.ok()) return runs;
      if (matches.empty()) {
        written = write(" [... omitted end of long line]");
      } else {
        std::uint64_t more = 0;
        for (const matcher::MatchRange& m : matches) more += m.start() >= shown && m.start() < end;
        written = write_with_number(" [... ", more, more == 1 ? " more match]" : " more matches]");
      }
    } else if (record_.unreplaced_matches.empty() || config.only_matching) {
      written = write(record_.is_context ? "[Omitted long context line]" : "[Omitted long matching line]");
    } else {
      written = write_with_number("[Omitted long line with ", record_.unreplaced_matches.size(), " matches]");
    }
    if (!written.ok()) return written;
    return write_terminator();
  }

  // `line` with `matches` coloured, leading space trimmed when asked, over
  // the column limit (judged on the untrimmed bytes) through
  // write_long_line; without a match colour, write_plain_line. A matched
  // piece under only-matching keeps its own match for the preview's count,
  // as with colour: the record's positions are relative to the whole line.
  platform::Result<void, platform::IoError> write_line_with_matches(std::span<const matcher::MatchRange> matches,
                                                                   std::string_view line) {
    const StandardPrinterConfig& config = sink_.printer().config();
    if (!coloring_matches()) return write_plain_line(line, config.only_matching ? matches : record_.matches);
    std::size_t start = 0;
    if (config.trim) trim_leading_ascii_space(line, terminator(), start, line.size());
    std::size_t index = 0;
    if (config.max_columns && line.size() > *config.max_columns) {
      return write_long_line(line, start, line.size(), matches, index);
    }
    if (auto written = write_match_runs(line, start, line.size(), matches, index); !written.ok()) return written;
    return write_terminator();
  }

  // `bytes` as they are, through the counting writer.
  platform::Result<void, platform::IoError> write(std::string_view bytes) {
    return sink_.printer().writer().write_all(bytes);
  }

  // `bytes` in colour `spec`: set, write, reset (the writer ignores colour
  // when it has none).
  platform::Result<void, platform::IoError> write_colored(std::string_view bytes, const ColorSpec& spec) {
    auto& writer = sink_.printer().writer();
    if (auto set = writer.inner().set_color(spec); !set.ok()) return set;
    if (auto written = writer.write_all(bytes); !written.ok()) return written;
    return writer.inner().reset_color();
  }

  // The sink's path in the path colour.
  platform::Result<void, platform::IoError> write_path_colored() {
    return write_colored(sink_.path()->bytes(), sink_.printer().config().colors.path());
  }

  // Opens a link for the sink's path; true when one was opened.
  platform::Result<bool, platform::IoError> open_hyperlink(std::optional<std::uint64_t> line,
                                                          std::optional<std::uint64_t> column) {
    return sink_.hyperlink_writer().begin_for_path(*sink_.path(), line, column, sink_.printer().writer().inner());
  }

  platform::Result<void, platform::IoError> close_hyperlink(bool opened) {
    return sink_.hyperlink_writer().end(opened, sink_.printer().writer().inner());
  }

  // The path in its colour inside a link without line or column.
  platform::Result<void, platform::IoError> write_linked_path() {
    auto opened = open_hyperlink(std::nullopt, std::nullopt);
    if (!opened.ok()) return std::move(opened).take_error();
    if (auto written = write_path_colored(); !written.ok()) return written;
    return close_hyperlink(opened.value());
  }

 private:
  enum class Pending : std::uint8_t { None, FieldSeparator, PathTerminator };

  // The prefixed lines of a block gathered before a write.
  static constexpr std::size_t kBlockScratchSize = 64 * 1024;

  static void append_decimal(std::string& out, std::uint64_t number) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
  }

  matcher::LineTerminator terminator() const { return searcher_.line_terminator(); }

  platform::Result<void, platform::IoError> write_terminator() { return write(terminator().as_bytes()); }

  platform::Result<void, platform::IoError> write_byte(std::uint8_t byte) {
    const char text[1] = {static_cast<char>(byte)};
    return write(std::string_view(text, 1));
  }

  // `head`, `number` in decimal and `tail`, in one write.
  platform::Result<void, platform::IoError> write_with_number(std::string_view head, std::uint64_t number,
                                                             std::string_view tail) {
    char text[64];
    if (head.size() + 20 + tail.size() > sizeof text) platform::fatal_internal_error("a notice outgrew its buffer");
    char* at = std::copy(head.begin(), head.end(), text);
    at = std::to_chars(at, at + 20, number).ptr;
    at = std::copy(tail.begin(), tail.end(), at);
    return write(std::string_view(text, static_cast<std::size_t>(at - text)));
  }

  platform::Result<void, platform::IoError> write_number_colored(std::uint64_t number, const ColorSpec& spec) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return write_colored(std::string_view(digits, static_cast<std::size_t>(end - digits)), spec);
  }

  platform::Result<void, platform::IoError> write_pending(Pending pending) {
    const StandardPrinterConfig& config = sink_.printer().config();
    switch (pending) {
      case Pending::None: return {};
      case Pending::FieldSeparator:
        return write(record_.is_context ? *config.field_context_separator : *config.field_match_separator);
      case Pending::PathTerminator: return write_byte(*config.path_terminator);
    }
    return {};
  }

  bool coloring_matches() const {
    return sink_.printer().writer().inner().supports_color() && !sink_.printer().config().colors.match().is_empty();
  }

  platform::Result<void, platform::IoError> start_match_color() {
    if (in_match_color_) return {};
    in_match_color_ = true;
    return sink_.printer().writer().inner().set_color(sink_.printer().config().colors.match());
  }

  platform::Result<void, platform::IoError> end_match_color() {
    if (!in_match_color_) return {};
    in_match_color_ = false;
    return sink_.printer().writer().inner().reset_color();
  }

  static std::uint64_t column_of(const matcher::MatchRange& m) { return m.start() + 1; }

  // The end of the line that starts at `start` of `bytes` (after its
  // terminator byte; the last line may lack one).
  std::size_t line_end(std::string_view bytes, std::size_t start) const {
    const std::size_t found = bytes.find(static_cast<char>(terminator().as_byte()), start);
    return found == std::string_view::npos ? bytes.size() : found + 1;
  }

  std::optional<std::uint64_t> line_number_plus(std::uint64_t lines) const {
    if (!record_.line_number) return std::nullopt;
    return *record_.line_number + lines;
  }

  // A single line with matches: its matches one per output line, the line
  // once per match, or the line once with every match.
  platform::Result<void, platform::IoError> write_slow_single_line() {
    const StandardPrinterConfig& config = sink_.printer().config();
    const std::string_view bytes = record_.bytes;
    if (config.only_matching) {
      for (const matcher::MatchRange& m : record_.matches) {
        // Only the non-empty matched parts are printed.
        if (m.is_empty()) continue;
        if (auto written = write_prefix(record_.absolute_offset + m.start(), record_.line_number, column_of(m));
            !written.ok()) {
          return written;
        }
        const matcher::MatchRange whole(0, m.length());
        if (auto written = write_line_with_matches(std::span(&whole, 1), bytes.substr(m.start(), m.length()));
            !written.ok()) {
          return written;
        }
      }
      return {};
    }
    if (config.line_per_match) {
      for (const matcher::MatchRange& m : record_.matches) {
        if (auto written = write_prefix(record_.absolute_offset + m.start(), record_.line_number, column_of(m));
            !written.ok()) {
          return written;
        }
        if (auto written = write_line_with_matches(std::span(&m, 1), bytes); !written.ok()) return written;
      }
      return {};
    }
    if (auto written = write_prefix(record_.absolute_offset, record_.line_number, column_of(record_.matches[0]));
        !written.ok()) {
      return written;
    }
    return write_line_with_matches(record_.matches, bytes);
  }

  // A multi-line match, line by line.
  platform::Result<void, platform::IoError> write_slow_multi_line() {
    const StandardPrinterConfig& config = sink_.printer().config();
    if (config.only_matching) return write_multi_line_only_matching();
    if (config.line_per_match) return write_multi_line_per_match();
    const std::string_view bytes = record_.bytes;
    const std::uint64_t column = column_of(record_.matches[0]);
    std::size_t index = 0;
    std::uint64_t count = 0;
    for (std::size_t line_start = 0; line_start < bytes.size();) {
      const std::size_t next = line_end(bytes, line_start);
      if (auto written = write_prefix(record_.absolute_offset + line_start, line_number_plus(count), column);
          !written.ok()) {
        return written;
      }
      ++count;
      std::size_t start = line_start;
      if (config.trim) trim_leading_ascii_space(bytes, terminator(), start, next);
      if (config.max_columns && next - start > *config.max_columns) {
        if (auto written = write_long_line(bytes, start, next, record_.matches, index); !written.ok()) return written;
      } else {
        if (auto written = write_match_runs(bytes, start, next, record_.matches, index); !written.ok()) return written;
        if (auto written = write_terminator(); !written.ok()) return written;
      }
      line_start = next;
    }
    return {};
  }

  // Each piece of a match on each line, one output line per piece, all
  // pieces of a match carrying its offset and column.
  platform::Result<void, platform::IoError> write_multi_line_only_matching() {
    const StandardPrinterConfig& config = sink_.printer().config();
    const std::string_view bytes = record_.bytes;
    const auto matches = record_.matches;
    std::size_t index = 0;
    std::uint64_t count = 0;
    for (std::size_t line_start = 0; line_start < bytes.size(); ++count) {
      const std::size_t next = line_end(bytes, line_start);
      std::size_t start = line_start;
      std::size_t end = next;
      trim_line_end(bytes, terminator(), start, end);
      if (config.trim) trim_leading_ascii_space(bytes, terminator(), start, end);
      while (start < end) {
        const matcher::MatchRange m = matches[index];
        if (m.end() <= start) {
          if (index + 1 < matches.size()) {
            ++index;
            continue;
          }
          break;
        }
        if (start < m.start()) {
          start = end < m.start() ? end : static_cast<std::size_t>(m.start());
          continue;
        }
        const std::size_t until = end < m.end() ? end : static_cast<std::size_t>(m.end());
        if (auto written = write_prefix(record_.absolute_offset + m.start(), line_number_plus(count), column_of(m));
            !written.ok()) {
          return written;
        }
        if (config.max_columns && until - start > *config.max_columns) {
          if (auto written = write_long_line(bytes, start, until, matches, index); !written.ok()) return written;
        } else {
          if (auto written = write_colored(bytes.substr(start, until - start), config.colors.match()); !written.ok()) {
            return written;
          }
          if (auto written = write_terminator(); !written.ok()) return written;
        }
        start = until;
      }
      line_start = next;
    }
    return {};
  }

  // For each match, every line it touches (or only the first), the part
  // inside the match coloured. An empty match touches one line: the line
  // that starts at or holds its position, or the last line when it lies at
  // the end of an event without a final terminator.
  platform::Result<void, platform::IoError> write_multi_line_per_match() {
    const StandardPrinterConfig& config = sink_.printer().config();
    const std::string_view bytes = record_.bytes;
    for (const matcher::MatchRange& m : record_.matches) {
      std::uint64_t count = 0;
      for (std::size_t line_start = 0; line_start < bytes.size();) {
        if (m.is_empty() ? line_start > m.start() : line_start >= m.end()) break;
        const std::size_t next = line_end(bytes, line_start);
        if (next <= m.start() && !(m.is_empty() && next == bytes.size())) {
          ++count;
          line_start = next;
          continue;
        }
        const std::uint64_t column = (m.start() > line_start ? m.start() - line_start : 0) + 1;
        if (auto written = write_prefix(record_.absolute_offset + line_start, line_number_plus(count), column);
            !written.ok()) {
          return written;
        }
        ++count;
        std::size_t start = line_start;
        std::size_t end = next;
        trim_line_end(bytes, terminator(), start, end);
        if (config.trim) trim_leading_ascii_space(bytes, terminator(), start, end);
        if (config.max_columns && end - start > *config.max_columns) {
          std::size_t index = 0;
          if (auto written = write_long_line(bytes, start, end, std::span(&m, 1), index); !written.ok()) {
            return written;
          }
          if (config.first_line_only_per_match) break;
          line_start = next;
          continue;
        }
        const auto clamp = [&](std::uint64_t at) {
          return at < start ? start : at > end ? end : static_cast<std::size_t>(at);
        };
        const std::size_t inside_start = clamp(m.start());
        const std::size_t inside_end = clamp(m.end());
        if (auto written = write(bytes.substr(start, inside_start - start)); !written.ok()) return written;
        if (inside_end > inside_start) {
          const std::string_view inside = bytes.substr(inside_start, inside_end - inside_start);
          if (auto written = write_colored(inside, config.colors.match()); !written.ok()) {
            return written;
          }
        }
        if (auto written = write(bytes.substr(inside_end, end - inside_end)); !written.ok()) return written;
        if (auto written = write_terminator(); !written.ok()) return written;
        if (config.first_line_only_per_match) break;
        line_start = next;
      }
    }
    return {};
  }

  platform::Result<void, platform::IoError> write_fast() {
    if (auto written = write_prefix(record_.absolute_offset, record_.line_number, std::nullopt); !written.ok()) {
      return written;
    }
    return write_plain_line(record_.bytes);
  }

  platform::Result<void, platform::IoError> write_fast_multi_line() {
    const std::string_view bytes = record_.bytes;
    const char byte = static_cast<char>(terminator().as_byte());
    std::uint64_t offset = record_.absolute_offset;
    std::uint64_t index = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t found = bytes.find(byte, start);
      const std::size_t end = found == std::string_view::npos ? bytes.size() : found + 1;
      std::optional<std::uint64_t> line_number;
      if (record_.line_number) line_number = *record_.line_number + index;
      if (auto written = write_prefix(offset, line_number, std::nullopt); !written.ok()) return written;
      if (auto written = write_plain_line(bytes.substr(start, end - start)); !written.ok()) return written;
      offset += end - start;
      ++index;
      start = end;
    }
    return {};
  }

  const Searcher& searcher_;
  Sink& sink_;
  const StandardLineRecord& record_;
  // True while the match colour is set on the writer.
  bool in_match_color_ = false;
};

// The standard printer's sink for one file. Operations answer true to go
// on, false to stop the file's search, or an I/O error.
template <matcher::PatternMatcher M, ColorWriter W>
class StandardFileSink {
 public:
  StandardFileSink(const M& matcher, StandardPrinter<W>& printer, std::string_view path)
      : matcher_(&matcher),
        printer_(&printer),
        hyperlink_writer_(printer.config().hyperlink),
        started_at_(monotonic_now()) {
    const StandardPrinterConfig& config = printer.config();
    if (config.with_filename) {
      path_.emplace(path);
      path_->with_separator(config.path_separator);
    }
    if (config.stats) stats_.emplace();
    // The long-line notices count matches, so a column limit needs the
    // positions too, whether or not colour is on.
    track_match_positions_ = (printer.writer().inner().supports_color() && !config.colors.match().is_empty()) ||
                             config.column || config.replacement->has_value() || config.line_per_match ||
                             config.only_matching || config.stats || config.max_columns.has_value();
  }

  // The matcher of the search.
  const M& matcher() const { return *matcher_; }
  // The printer the sink borrows for its lifetime.
  StandardPrinter<W>& printer() { return *printer_; }
  // The file's path as printed; absent when file names are off.
  const std::optional<PrintablePath>& path() const { return path_; }
  // Starts and ends the links around the path.
  HyperlinkWriter& hyperlink_writer() { return hyperlink_writer_; }
  // Whether events have their match positions recorded.
  bool track_match_positions() const { return track_match_positions_; }

  // True when the file had a matched event.
  bool has_match() const { return matched_events_ > 0; }
  // The file's statistics, when the printer gathers them.
  const std::optional<SearchStats>& stats() const { return stats_; }

  // Starts the file: a new per-file byte count, counters zero; stops at
  // once under a maximum count of 0.
  template <typename Searcher>
  platform::Result<bool, platform::IoError> begin(const Searcher& searcher) {
    const StandardPrinterConfig& config = printer_->config();
    plain_lines_ = !track_match_positions_ && !config.max_count && !config.trim &&
                   !printer_->writer().inner().writes_ansi() && !multi_line_effective(searcher, *matcher_);
    printer_->writer().start_file();
    started_at_ = monotonic_now();
    matched_events_ = 0;
    after_context_left_ = 0;
    binary_offset_.reset();
    const auto& max_count = printer_->config().max_count;
    return !(max_count && *max_count == 0);
  }

  // One matched event: `lines.bytes`, `lines.absolute_byte_offset`,
  // `lines.line_number`.
  template <typename Searcher, typename Lines>
  platform::Result<bool, platform::IoError> matched(const Searcher& searcher, const Lines& lines) {
    ++matched_events_;
    const auto& max_count = printer_->config().max_count;
    if (max_count && matched_events_ > *max_count) {
      if (after_context_left_ > 0) --after_context_left_;
    } else {
      after_context_left_ = searcher.after_context();
    }
    if (auto recorded = record_match_positions(searcher, lines.buffer, lines.range_start, lines.range_end);
        !recorded.ok()) {
      return std::move(recorded).take_error();
    }
    if (auto replaced = replace(searcher, lines.buffer, lines.range_start, lines.range_end); !replaced.ok()) {
      return std::move(replaced).take_error();
    }
    if (stats_) {
      stats_->add_matches(printer_->match_positions().size());
      stats_->add_matched_lines(count_lines(lines.bytes, searcher.line_terminator()));
    }
    if (converting_after_binary(searcher)) return false;
    const StandardLineRecord record = record_of(lines.bytes, lines.absolute_byte_offset, lines.line_number, false);
    if (auto written = StandardLineWriter<StandardFileSink, Searcher>(searcher, *this, record).write_event();
        !written.ok()) {
      return std::move(written).take_error();
    }
    return !should_stop();
  }

  // True when matched lines may come as a block (matched_line_block): each
  // line is printed as it is behind its plain prefix, no event stops the
  // search (no maximum count), and none is refused after binary data.
  template <typename Searcher>
  bool prints_line_blocks(const Searcher& searcher) const {
    return plain_lines_ && !converting_after_binary(searcher);
  }

  // `block.line_count` matched events of one line each, as prints_line_blocks
  // allows: the same counts, state and bytes.
  template <typename Searcher>
  platform::Result<bool, platform::IoError> matched_line_block(const Searcher& searcher,
                                                               const searcher::MatchedLineBlock& block) {
    matched_events_ += block.line_count;
    after_context_left_ = searcher.after_context();
    printer_->match_positions().clear();
    replacement_buffer_.clear();
    const StandardLineRecord record = record_of(block.bytes, block.absolute_byte_offset, block.line_number, false);
    if (auto written = StandardLineWriter<StandardFileSink, Searcher>(searcher, *this, record).write_plain_block();
        !written.ok()) {
      return std::move(written).take_error();
    }
    return !should_stop();
  }

  // One context line (its bytes, kind, absolute offset and line number).
  template <typename Searcher, typename Line>
  platform::Result<bool, platform::IoError> context(const Searcher& searcher, const Line& line) {
    printer_->match_positions().clear();
    replacement_buffer_.clear();
    using Kind = decltype(line.kind);
    if (line.kind == Kind::After && after_context_left_ > 0) --after_context_left_;
    if (searcher.invert_match()) {
      // Context lines are then the lines that hold matches.
      if (auto recorded = record_match_positions(searcher, line.bytes, 0, line.bytes.size()); !recorded.ok()) {
        return std::move(recorded).take_error();
      }
      if (auto replaced = replace(searcher, line.bytes, 0, line.bytes.size()); !replaced.ok()) {
        return std::move(replaced).take_error();
      }
    }
    if (converting_after_binary(searcher)) return false;
    const StandardLineRecord record = record_of(line.bytes, line.absolute_byte_offset, line.line_number, true);
    if (auto written = StandardLineWriter<StandardFileSink, Searcher>(searcher, *this, record).write_event();
        !written.ok()) {
      return std::move(written).take_error();
    }
    return !should_stop();
  }

  // Between groups of lines that are not adjacent: the context separator
  // and the terminator, when a separator is set.
  template <typename Searcher>
  platform::Result<bool, platform::IoError> context_break(const Searcher& searcher) {
    const auto& separator = *printer_->config().context_separator;
    if (!separator) return true;
    auto& writer = printer_->writer();
    if (auto written = writer.write_all(*separator); !written.ok()) return std::move(written).take_error();
    if (auto written = writer.write_all(searcher.line_terminator().as_bytes()); !written.ok()) {
      return std::move(written).take_error();
    }
    return true;
  }

  // Notes the offset of the first binary byte; always continues.
  template <typename Searcher>
  platform::Result<bool, platform::IoError> binary_data(const Searcher&, std::uint64_t offset) {
    binary_offset_ = offset;
    return true;
  }

  // The end of the file: the binary notice after a match, then the
  // statistics. `finish.byte_count` is the number of bytes searched.
  template <typename Searcher, typename Finish>
  platform::Result<void, platform::IoError> finish(const Searcher& searcher, const Finish& finish) {
    const searcher::BinaryPolicy policy = searcher.binary_policy();
    if (binary_offset_ && matched_events_ > 0 && policy.kind != searcher::BinaryKind::None) {
      if (auto written = write_binary_notice(searcher, policy); !written.ok()) return written;
    }
    if (stats_) {
      add_finished_search(*stats_, started_at_, matched_events_ > 0, finish.byte_count,
                          printer_->writer().file_count());
    }
    return {};
  }

 private:
  // Fills the printer's match positions with the matches that start in
  // [range_start, range_end) of `bytes`, when positions are tracked.
  template <typename Searcher>
  platform::Result<void, platform::IoError> record_match_positions(const Searcher& searcher, std::string_view bytes,
                                                                  std::size_t range_start, std::size_t range_end) {
    printer_->match_positions().clear();
    if (!track_match_positions_) return {};
    return find_match_positions(searcher, *matcher_, bytes, range_start, range_end, printer_->match_positions());
  }

  // Empties the replacement buffer and, with a replacement set, replaces
  // the matches of [range_start, range_end) of `bytes`.
  template <typename Searcher>
  platform::Result<void, platform::IoError> replace(const Searcher& searcher, std::string_view bytes,
                                                   std::size_t range_start, std::size_t range_end) {
    replacement_buffer_.clear();
    const std::optional<std::string>& replacement = *printer_->config().replacement;
    if (!replacement) return {};
    return replacement_buffer_.replace_in_range(searcher, *matcher_, bytes, range_start, range_end, *replacement);
  }

  // The event as the line writer sees it: the replaced bytes and their
  // ranges when a replacement was made, else the event's own bytes and
  // positions.
  StandardLineRecord record_of(std::string_view bytes, std::uint64_t offset, std::optional<std::uint64_t> line_number,
                               bool is_context) {
    const std::span<const matcher::MatchRange> positions = printer_->match_positions();
    if (const auto replaced = replacement_buffer_.result()) {
      return StandardLineRecord{replaced->bytes, replaced->ranges, positions, offset, line_number, is_context};
    }
    return StandardLineRecord{bytes, positions, positions, offset, line_number, is_context};
  }

  template <typename Searcher>
  bool converting_after_binary(const Searcher& searcher) const {
    return searcher.binary_policy().kind == searcher::BinaryKind::Convert && binary_offset_.has_value();
  }

  bool should_stop() const {
    const auto& max_count = printer_->config().max_count;
    return max_count && matched_events_ >= *max_count && after_context_left_ == 0;
  }

  template <typename Searcher>
  platform::Result<void, platform::IoError> write_binary_notice(const Searcher& searcher,
                                                               searcher::BinaryPolicy policy) {
    if (path_) {
      const StandardLineRecord record{};
      StandardLineWriter<StandardFileSink, Searcher> line_writer(searcher, *this, record);
      if (auto written = line_writer.write_linked_path(); !written.ok()) return written;
      if (auto written = line_writer.write(": "); !written.ok()) return written;
    }
    std::string notice = policy.kind == searcher::BinaryKind::Quit
                             ? "WARNING: stopped searching binary file after match (found \""
                             : "binary file matches (found \"";
    const char byte[1] = {static_cast<char>(policy.byte)};
    regex::syntax::unicode::escape_bytes_into(std::string_view(byte, 1), notice);
    notice += "\" byte around offset ";
    notice += std::to_string(*binary_offset_);
    notice += ")\n";
    return printer_->writer().write_all(notice);
  }

  const M* matcher_;
  StandardPrinter<W>* printer_;
  ReplacementBuffer<M> replacement_buffer_;
  HyperlinkWriter hyperlink_writer_;
  std::optional<PrintablePath> path_;
  MonotonicInstant started_at_;
  std::uint64_t matched_events_ = 0;
  std::uint64_t after_context_left_ = 0;
  std::optional<std::uint64_t> binary_offset_;
  std::optional<SearchStats> stats_;
  bool track_match_positions_ = false;
  // Lines print as they are (set at begin): blocks may be taken.
  bool plain_lines_ = false;
};

}  // namespace zk::printer
