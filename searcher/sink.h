// The receiver of what the line searcher finds in one haystack, and the
// records it receives.
//
// A sink is bound to the searcher at compile time: `SearchSink` is a concept
// and every search routine is a template over the sink type, so nothing
// dispatches at run time. Each operation but `finish` answers true
// (continue), false (stop) or an error. A stop ends the haystack normally
// and `finish` still follows; an error ends it at once, without `finish`.
// Calls come in haystack order: begin, then lines (each at most once, a
// context break right before the first line of a new group), binary_data at
// most once, finish. A sink that only counts may also take a run of matched
// lines as one number (`LineRunSink`), and one that prints lines as they are
// a block of them in one call (`LineBlockSink`).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "matcher/line_terminator.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/line_searcher.h"

namespace zk::searcher {

// Makes the error of every sink, which is an I/O error.
struct SinkError {
  // An I/O error of kind Other carrying `value`'s display text (matcher errors).
  template <typename T>
  static platform::IoError error_message(const T& value) {
    return platform::IoError::other(value.display());
  }
  static platform::IoError error_message(std::string message) {
    return platform::IoError::other(std::move(message));
  }
  // The I/O error unchanged (open and read errors).
  static platform::IoError error_io(platform::IoError error) { return error; }
  // An I/O error of kind Other carrying the configuration error's display.
  static platform::IoError error_config(const SearchConfigError& error) {
    return platform::IoError::other(error.display());
  }
};

// What every sink operation but finish answers: continue (true), stop
// (false) or an error.
using SinkAnswer = platform::Result<bool, platform::IoError>;

// One or more whole matched lines (exactly one in line-by-line search).
struct MatchedLines {
  matcher::LineTerminator line_terminator;
  // The lines, each with its terminator (the haystack's last may lack one).
  std::string_view bytes;
  // Offset of the first byte of `bytes` from the start of the haystack.
  std::uint64_t absolute_byte_offset = 0;
  // Number of the first line in `bytes`, when line numbers are on.
  std::optional<std::uint64_t> line_number;
  // The whole buffer the lines were found in, and their range in it.
  std::string_view buffer;
  std::size_t range_start = 0;
  std::size_t range_end = 0;
};

// The kind of a context line.
enum class ContextKind : std::uint8_t {
  Before = 0,
  After = 1,
  Passthru = 2,
};

// "Before", "After" or "Passthru".
constexpr std::string_view context_kind_name(ContextKind kind) {
  switch (kind) {
    case ContextKind::Before: return "Before";
    case ContextKind::After: return "After";
    case ContextKind::Passthru: return "Passthru";
  }
  return "Passthru";
}

// One context line, with its terminator.
struct ContextLines {
  std::string_view bytes;
  ContextKind kind = ContextKind::Before;
  std::uint64_t absolute_byte_offset = 0;
  std::optional<std::uint64_t> line_number;
};

// The end of a haystack.
struct SearchFinish {
  std::uint64_t byte_count = 0;
  // Offset of the first binary byte found, if any.
  std::optional<std::uint64_t> binary_byte_offset;
};

// The receiver of one haystack's events; every operation also receives the
// searcher, read-only, to consult its settings.
template <typename S>
concept SearchSink = requires(S& sink, const LineSearcher& searcher, const MatchedLines& matched,
                              const ContextLines& context, std::uint64_t offset, const SearchFinish& finish) {
  { sink.begin(searcher) } -> std::same_as<SinkAnswer>;
  { sink.matched(searcher, matched) } -> std::same_as<SinkAnswer>;
  { sink.context(searcher, context) } -> std::same_as<SinkAnswer>;
  { sink.context_break(searcher) } -> std::same_as<SinkAnswer>;
  { sink.binary_data(searcher, offset) } -> std::same_as<SinkAnswer>;
  { sink.finish(searcher, finish) } -> std::same_as<platform::Result<void, platform::IoError>>;
};

// What a sink answers when told of a run of matched lines at once: how many
// of the lines it took, and whether the search goes on after them.
struct LineRunAnswer {
  std::uint64_t taken = 0;
  bool go_on = true;
};

// A sink that may be told of a run of consecutive matched lines as one
// number, where it only counts them. `counts_line_runs` is asked once per
// haystack, after `begin`; when it answers true, `matched_line_run` with a
// count of n stands for n calls of `matched`, one line each, that stop at the
// first false: `taken` lines were handed over (all n unless one answered
// false), and `go_on` is false when the last one taken answered false.
template <typename S>
concept LineRunSink = SearchSink<S> && requires(S& sink, const LineSearcher& searcher, std::uint64_t count) {
  { sink.counts_line_runs(searcher) } -> std::same_as<bool>;
  { sink.matched_line_run(searcher, count) } -> std::same_as<LineRunAnswer>;
};

// A block of consecutive matched lines, each one event of its own in
// line-by-line search.
struct MatchedLineBlock {
  matcher::LineTerminator line_terminator;
  // The lines, each with its terminator (the haystack's last may lack one).
  std::string_view bytes;
  // Offset of the first byte of `bytes` from the start of the haystack.
  std::uint64_t absolute_byte_offset = 0;
  // Number of the first line, when line numbers are on.
  std::optional<std::uint64_t> line_number;
  // How many lines `bytes` holds (at least one).
  std::uint64_t line_count = 0;
};

// A sink that may be handed a block of consecutive matched lines in one
// call, where it prints each line as it is. `prints_line_blocks` is asked
// before each block; when it answers true, `matched_line_block` stands for
// `line_count` calls of `matched`, one line each, with every output byte
// and every later answer of the sink the same, and its answer is that of
// the last one (an earlier one never stops).
template <typename S>
concept LineBlockSink =
    SearchSink<S> && requires(S& sink, const LineSearcher& searcher, const MatchedLineBlock& block) {
      { sink.prints_line_blocks(searcher) } -> std::same_as<bool>;
      { sink.matched_line_block(searcher, block) } -> std::same_as<SinkAnswer>;
    };

}  // namespace zk::searcher
