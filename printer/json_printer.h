// The JSON Lines printer: per file a "begin" message, one "match" or
// "context" message per event the searcher reports, and an "end" message
// with the file's statistics, each one JSON object followed by a line feed.
//
// Lines and matches are carried byte for byte: valid UTF-8 as a JSON string
// ({"text": ...}), anything else as base64 ({"bytes": ...}), so the output
// is valid JSON whatever the file holds; paths likewise, since a POSIX path
// is bytes and need not be UTF-8. Messages are serialised as they are read
// from their data, never built as a JSON value first, into a byte buffer
// the printer reuses, and handed to the counting writer in one write; the
// printer's list of match positions is reused for every event, and one
// submatch needs no allocation.
//
// A file without a "match" or "context" message (and without an early
// "begin") produces nothing at all and adds nothing to the statistics. The
// match positions of an event are re-searched in it, seeing the bytes
// before it (for assertions) and, in multi-line search, up to 128 bytes
// after it; a match that would end past the event is cut at its end, so
// every submatch lies within "lines".
//
// Templates over the matcher, the output writer and the searcher, like the
// other printers. A sink borrows its printer; both belong to one thread.
#pragma once

#include <cstdint>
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
#include "printer/color_writer.h"
#include "printer/counting_writer.h"
#include "printer/json.h"
#include "printer/match_collection.h"
#include "printer/search_stats.h"
#include "printer/sink_support.h"
#include "searcher/sink.h"

namespace zk::printer {

// Every setting of the JSON printer.
struct JsonPrinterConfig {
  // Each message as indented JSON over several lines instead of compact.
  bool indented = false;
  // The "begin" message as soon as a file's search starts, instead of just
  // before its first "match" or "context" message.
  bool begin_on_start = false;
  // After this many matched events in a file the sink stops the search,
  // once the pending after-context is written.
  std::optional<std::uint64_t> max_count;
};

// Whether `bytes` is entirely valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The keys of the messages, each made once.
struct JsonMessageKeys {
  JsonKey absolute_offset{"absolute_offset"};
  JsonKey binary_offset{"binary_offset"};
  JsonKey bytes_printed{"bytes_printed"};
  JsonKey bytes_searched{"bytes_searched"};
  JsonKey data{"data"};
  JsonKey elapsed{"elapsed"};
  JsonKey end{"end"};
  JsonKey human{"human"};
  JsonKey line_number{"line_number"};
  JsonKey lines{"lines"};
  JsonKey match{"match"};
  JsonKey matched_lines{"matched_lines"};
  JsonKey matches{"matches"};
  JsonKey nanos{"nanos"};
  JsonKey path{"path"};
  JsonKey searches{"searches"};
  JsonKey searches_with_match{"searches_with_match"};
  JsonKey secs{"secs"};
  JsonKey start{"start"};
  JsonKey stats{"stats"};
  JsonKey submatches{"submatches"};
  JsonKey type{"type"};
  JsonKey text{"text"};
  JsonKey bytes{"bytes"};
};

// The one set of message keys, shared by every printer.
const JsonMessageKeys& json_message_keys();

// A byte string as JSON: {"text": the bytes} when they are valid UTF-8,
// else {"bytes": their base64}. A text made by `from_bytes` views the bytes
// it was made from, which must outlive it; base64 and paths are owned.
class JsonData {
 public:
  // "text" when the whole of `bytes` is valid UTF-8, else "bytes".
  static JsonData from_bytes(std::string_view bytes);
  // As from_bytes, owning a copy: a path that is not UTF-8 (a Latin-1 file
  // name) is written as its bytes, so a consumer can still open the file.
  static JsonData from_path(std::string_view path);

  bool is_text() const { return is_text_; }
  // The text, or the base64 of the bytes.
  std::string_view value() const { return owns_ ? std::string_view(owned_) : borrowed_; }

  // Writes the one-member object at the writer's position.
  template <typename Out>
  void write(JsonWriter<Out>& json) const {
    json.begin_object();
    const JsonMessageKeys& keys = json_message_keys();
    json.key(is_text_ ? keys.text : keys.bytes);
    json.string(value());
    json.end_object();
  }

 private:
  JsonData() = default;

  bool is_text_ = true;
  bool owns_ = false;
  std::string_view borrowed_;
  std::string owned_;
};

// One match inside "lines": its bytes and its offsets from the first byte
// of "lines", end exclusive.
struct JsonSubmatch {
  JsonData match;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// One message, viewing the data it is written from.
struct JsonMessage {
  enum class Kind : std::uint8_t { Begin, End, Match, Context };

  Kind kind = Kind::Begin;
  // The file's path; null writes "path": null.
  const JsonData* path = nullptr;
  // Match and Context: the event's bytes, the number of its first line,
  // the offset of its first byte in the file, and the matches inside it.
  const JsonData* lines = nullptr;
  std::optional<std::uint64_t> line_number;
  std::uint64_t absolute_offset = 0;
  std::span<const JsonSubmatch> submatches;
  // End: the offset of the first binary byte and the file's statistics.
  std::optional<std::uint64_t> binary_offset;
  const SearchStats* stats = nullptr;

  static JsonMessage begin(const JsonData* path) {
    JsonMessage message;
    message.path = path;
    return message;
  }
  static JsonMessage end(const JsonData* path, std::optional<std::uint64_t> binary_offset, const SearchStats& stats) {
    JsonMessage message;
    message.kind = Kind::End;
    message.path = path;
    message.binary_offset = binary_offset;
    message.stats = &stats;
    return message;
  }
  // A Match or Context message.
  static JsonMessage event(Kind kind, const JsonData* path, const JsonData& lines,
                           std::optional<std::uint64_t> line_number, std::uint64_t absolute_offset,
                           std::span<const JsonSubmatch> submatches) {
    JsonMessage message;
    message.kind = kind;
    message.path = path;
    message.lines = &lines;
    message.line_number = line_number;
    message.absolute_offset = absolute_offset;
    message.submatches = submatches;
    return message;
  }
};

// Writes the "stats" object of an "end" message: the keys and order of the
// statistics' JSON form, straight into the writer.
template <typename Out>
void write_stats_json(JsonWriter<Out>& json, const SearchStats& stats) {
  const JsonMessageKeys& keys = json_message_keys();
  json.begin_object();
  json.key(keys.elapsed);
  json.begin_object();
  json.key(keys.secs);
  json.unsigned_integer(stats.elapsed().secs);
  json.key(keys.nanos);
  json.unsigned_integer(stats.elapsed().nanos);
  json.key(keys.human);
  json.string(seconds_with_six_decimals(stats.elapsed()) + "s");
  json.end_object();
  json.key(keys.searches);
  json.unsigned_integer(stats.searches());
  json.key(keys.searches_with_match);
  json.unsigned_integer(stats.searches_with_match());
  json.key(keys.bytes_searched);
  json.unsigned_integer(stats.bytes_searched());
  json.key(keys.bytes_printed);
  json.unsigned_integer(stats.bytes_printed());
  json.key(keys.matched_lines);
  json.unsigned_integer(stats.matched_lines());
  json.key(keys.matches);
  json.unsigned_integer(stats.matches());
  json.end_object();
}

template <ColorWriter W>
class JsonPrinter;

// Fills a configuration and builds printers from it.
class JsonPrinterBuilder {
 public:
  JsonPrinterBuilder() = default;

  const JsonPrinterConfig& config() const { return config_; }

  JsonPrinterBuilder& set_indented(bool yes) {
    config_.indented = yes;
    return *this;
  }
  JsonPrinterBuilder& set_begin_on_start(bool yes) {
    config_.begin_on_start = yes;
    return *this;
  }
  JsonPrinterBuilder& set_max_count(std::optional<std::uint64_t> limit) {
    config_.max_count = limit;
    return *this;
  }

  // A printer over `writer` with a copy of the configuration and both byte
  // counts zero.
  template <ColorWriter W>
  JsonPrinter<W> build(W writer) const {
    return JsonPrinter<W>(config_, std::move(writer));
  }

 private:
  JsonPrinterConfig config_;
};

template <matcher::PatternMatcher M, ColorWriter W>
class JsonFileSink;

// One printer per output; it serves every file its thread searches. A copy
// has its own writer.
template <ColorWriter W>
class JsonPrinter : public PrinterCore<JsonPrinterConfig, W> {
 public:
  using PrinterCore<JsonPrinterConfig, W>::PrinterCore;
  using PrinterCore<JsonPrinterConfig, W>::config;
  using PrinterCore<JsonPrinterConfig, W>::writer;

  // The match positions of the event being written, relative to its first
  // byte; refilled for each event.
  std::vector<matcher::MatchRange>& match_positions() { return match_positions_; }
  // The submatches of an event with several; refilled for each such event.
  std::vector<JsonSubmatch>& submatches() { return submatches_; }

  // The sink for one file, with its path or none.
  template <matcher::PatternMatcher M>
  JsonFileSink<M, W> sink_with_path(const M& matcher, std::optional<std::string_view> path) {
    return JsonFileSink<M, W>(matcher, *this, path);
  }

  // Writes `message`, compact or indented, and one line feed. The message
  // is serialised into a byte buffer the printer reuses and handed to the
  // counting writer in one write, not as the dozens of small pieces its
  // keys, values and escapes are made of.
  platform::Result<void, platform::IoError> write_message(const JsonMessage& message) {
    message_.clear();
    JsonWriter<JsonByteBuffer> json(message_, config().indented ? JsonLayout::Indented : JsonLayout::Compact);
    const JsonMessageKeys& keys = json_message_keys();
    json.begin_object();
    json.key(keys.type);
    json.string(type_name(message.kind));
    json.key(keys.data);
    json.begin_object();
    json.key(keys.path);
    write_optional(json, message.path);
    if (message.kind == JsonMessage::Kind::End) {
      json.key(keys.binary_offset);
      if (message.binary_offset) {
        json.unsigned_integer(*message.binary_offset);
      } else {
        json.null();
      }
      json.key(keys.stats);
      write_stats_json(json, *message.stats);
    } else if (message.kind != JsonMessage::Kind::Begin) {
      json.key(keys.lines);
      message.lines->write(json);
      json.key(keys.line_number);
      if (message.line_number) {
        json.unsigned_integer(*message.line_number);
      } else {
        json.null();
      }
      json.key(keys.absolute_offset);
      json.unsigned_integer(message.absolute_offset);
      json.key(keys.submatches);
      json.begin_array();
      for (const JsonSubmatch& submatch : message.submatches) {
        json.begin_object();
        json.key(keys.match);
        submatch.match.write(json);
        json.key(keys.start);
        json.unsigned_integer(submatch.start);
        json.key(keys.end);
        json.unsigned_integer(submatch.end);
        json.end_object();
      }
      json.end_array();
    }
    json.end_object();
    json.end_object();
    (void)json.finish();  // Writing into memory cannot fail.
    (void)message_.write_all(byte_span("\n"));
    return writer().write_all(message_.text());
  }

 private:
  static std::string_view type_name(JsonMessage::Kind kind) {
    switch (kind) {
      case JsonMessage::Kind::Begin: return "begin";
      case JsonMessage::Kind::End: return "end";
      case JsonMessage::Kind::Match: return "match";
      case JsonMessage::Kind::Context: return "context";
    }
    return "begin";
  }

  template <typename Json>
  static void write_optional(Json& json, const JsonData* data) {
    if (data != nullptr) {
      data->write(json);
    } else {
      json.null();
    }
  }

  std::vector<matcher::MatchRange> match_positions_;
  std::vector<JsonSubmatch> submatches_;
  // The message being written; reused for every message.
  JsonByteBuffer message_;
};

// The JSON printer's sink for one file. Operations answer true to go on,
// false to stop the file's search, or an I/O error.
template <matcher::PatternMatcher M, ColorWriter W>
class JsonFileSink {
 public:
  JsonFileSink(const M& matcher, JsonPrinter<W>& printer, std::optional<std::string_view> path)
      : matcher_(&matcher), printer_(&printer), started_at_(monotonic_now()) {
    if (path) path_.emplace(JsonData::from_path(*path));
  }

  // True when the file had a matched event.
  bool has_match() const { return matched_events_ > 0; }
  // The file's statistics; always kept.
  const SearchStats& stats() const { return stats_; }

  // Writes the "begin" message unless it was written; an error leaves it
  // unwritten.
  platform::Result<void, platform::IoError> write_begin() {
    if (begin_written_) return {};
    if (auto written = printer_->write_message(JsonMessage::begin(path())); !written.ok()) return written;
    begin_written_ = true;
    return {};
  }

  // True once the maximum count is reached and no after-context is pending.
  bool should_quit() const {
    const auto& max_count = printer_->config().max_count;
    return max_count && matched_events_ >= *max_count && after_context_left_ == 0;
  }

  template <typename Searcher>
  platform::Result<bool, platform::IoError> begin(const Searcher&) {
    printer_->writer().start_file();
    started_at_ = monotonic_now();
    matched_events_ = 0;
    after_context_left_ = 0;
    const JsonPrinterConfig& config = printer_->config();
    if (config.max_count && *config.max_count == 0) return false;
    if (config.begin_on_start) {
      if (auto written = write_begin(); !written.ok()) return std::move(written).take_error();
    }
    return true;
  }

  // One matched event: its bytes, and the buffer with their range in it.
  template <typename Searcher, typename Lines>
  platform::Result<bool, platform::IoError> matched(const Searcher& searcher, const Lines& lines) {
    if (auto written = write_begin(); !written.ok()) return std::move(written).take_error();
    if (matched_events_ == UINT64_MAX) platform::fatal_internal_error("JsonFileSink: matched event count overflow");
    ++matched_events_;
    const auto& max_count = printer_->config().max_count;
    if (max_count && matched_events_ > *max_count) {
      // A match inside the after-context of the last allowed one counts as
      // one of those context lines.
      if (after_context_left_ > 0) --after_context_left_;
    } else {
      after_context_left_ = searcher.after_context();
    }
    auto recorded = record_match_positions(searcher, lines.buffer, lines.range_start, lines.range_end);
    if (!recorded.ok()) return std::move(recorded).take_error();
    stats_.add_matches(printer_->match_positions().size());
    stats_.add_matched_lines(count_lines(lines.bytes, searcher.line_terminator()));
    auto written = write_event(JsonMessage::Kind::Match, lines.bytes, lines.line_number, lines.absolute_byte_offset);
    if (!written.ok()) return std::move(written).take_error();
    return !should_quit();
  }

  // One context line; under inverted matching its matches are recorded,
  // since such a line is one that matches the pattern.
  template <typename Searcher, typename Line>
  platform::Result<bool, platform::IoError> context(const Searcher& searcher, const Line& line) {
    if (auto written = write_begin(); !written.ok()) return std::move(written).take_error();
    printer_->match_positions().clear();
    using Kind = decltype(line.kind);
    if (line.kind == Kind::After && after_context_left_ > 0) --after_context_left_;
    if (searcher.invert_match()) {
      auto recorded = record_match_positions(searcher, line.bytes, 0, line.bytes.size());
      if (!recorded.ok()) return std::move(recorded).take_error();
    }
    auto written = write_event(JsonMessage::Kind::Context, line.bytes, line.line_number, line.absolute_byte_offset);
    if (!written.ok()) return std::move(written).take_error();
    return !should_quit();
  }

  template <typename Searcher>
  platform::Result<bool, platform::IoError> context_break(const Searcher&) {
    return true;
  }
  template <typename Searcher>
  platform::Result<bool, platform::IoError> binary_data(const Searcher&, std::uint64_t) {
    return true;
  }

  // The end of the file: for a file with a "begin" message, the statistics
  // and the "end" message, which its own byte count does not include.
  template <typename Searcher, typename Finish>
  platform::Result<void, platform::IoError> finish(const Searcher&, const Finish& finish) {
    if (!begin_written_) return {};
    add_finished_search(stats_, started_at_, matched_events_ > 0, finish.byte_count, printer_->writer().file_count());
    return printer_->write_message(JsonMessage::end(path(), finish.binary_byte_offset, stats_));
  }

  // Fills the printer's match positions with the matches that start inside
  // [start, end) of `bytes`, relative to `start` (match_collection.h): in
  // multi-line search the matcher sees the buffer up to 128 bytes past
  // `end`, else the event's line on its own without its terminator. An
  // empty match right after a non-empty one is skipped; a match is cut at
  // `end`.
  template <typename Searcher>
  platform::Result<void, platform::IoError> record_match_positions(const Searcher& searcher, std::string_view bytes,
                                                                   std::size_t start, std::size_t end) {
    return find_match_positions(searcher, *matcher_, bytes, start, end, printer_->match_positions());
  }

 private:
  const JsonData* path() const { return path_ ? &*path_ : nullptr; }

  // Writes a "match" or "context" message for `bytes` with the submatches
  // of the printer's match positions.
  platform::Result<void, platform::IoError> write_event(JsonMessage::Kind kind, std::string_view bytes,
                                                        std::optional<std::uint64_t> line_number,
                                                        std::uint64_t absolute_offset) {
    const JsonData lines = JsonData::from_bytes(bytes);
    const std::vector<matcher::MatchRange>& positions = printer_->match_positions();
    const auto submatch_of = [&](matcher::MatchRange position) {
      return JsonSubmatch{JsonData::from_bytes(bytes.substr(static_cast<std::size_t>(position.start()),
                                                            static_cast<std::size_t>(position.length()))),
                          position.start(), position.end()};
    };
    if (positions.size() <= 1) {
      // At most one submatch: held here, without a list.
      std::optional<JsonSubmatch> single;
      if (!positions.empty()) single.emplace(submatch_of(positions.front()));
      const std::span<const JsonSubmatch> submatches =
          single ? std::span<const JsonSubmatch>(&*single, 1) : std::span<const JsonSubmatch>();
      return printer_->write_message(JsonMessage::event(kind, path(), lines, line_number, absolute_offset, submatches));
    }
    std::vector<JsonSubmatch>& submatches = printer_->submatches();
    submatches.clear();
    for (const matcher::MatchRange position : positions) submatches.push_back(submatch_of(position));
    return printer_->write_message(JsonMessage::event(kind, path(), lines, line_number, absolute_offset, submatches));
  }

  const M* matcher_;
  JsonPrinter<W>* printer_;
  std::optional<JsonData> path_;
  MonotonicInstant started_at_;
  SearchStats stats_;
  std::uint64_t matched_events_ = 0;
  std::uint64_t after_context_left_ = 0;
  bool begin_written_ = false;
};

}  // namespace zk::printer
