// The search drivers: the entry points that search one input (a path, an
// open file, a byte reader or a byte slice) with a matcher and a sink.
//
// A driver checks the configuration, decides how the input is held (a
// memory map, a whole read into the multi-line buffer, or reads into the
// line buffer through the transcoding reader), runs the reader, the slice or
// the multi-line search, brackets it with the sink's begin and finish, and
// returns every error as one I/O error. Multi-line search runs only when the
// matcher could match across a line end; it needs the whole input in memory
// (a map, the slice itself, or a whole read). The reader search lets the
// line buffer find binary bytes as they are read (under Quit nothing of the
// read holding the byte is searched); the searches of a haystack held in
// memory check the first 64 KiB up front and then only the ranges they hand
// over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/pattern_matcher.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/memory_map.h"
#include "platform/reader.h"
#include "platform/result.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/line_buffer.h"
#include "searcher/line_searcher.h"
#include "searcher/multi_line_search.h"
#include "searcher/readers.h"
#include "searcher/search_core.h"
#include "searcher/sink.h"
#include "searcher/whole_read.h"

namespace zk::searcher {

// The search of one input through the line buffer: fill, search, roll, fill
// again. The buffer finds binary bytes while reading.
template <matcher::PatternMatcher M, SearchSink S, platform::ByteReader R>
class ReaderLineSearch {
 public:
  ReaderLineSearch(const LineSearcher& searcher, const M& matcher, S& sink, R& reader, LineBuffer& buffer)
      : searcher_(searcher), core_(searcher, matcher, sink, false), reader_(reader, buffer) {}

  platform::Result<void, platform::IoError> run() {
    SinkAnswer began = core_.begin();
    if (!began.ok()) return std::move(began).take_error();
    if (began.value()) {
      for (;;) {
        SinkAnswer more = fill();
        if (!more.ok()) return std::move(more).take_error();
        if (!more.value()) break;
        SinkAnswer go = core_.match_by_line(reader_.buffer().buffer());
        if (!go.ok()) return std::move(go).take_error();
        if (!go.value()) break;
      }
    }
    LineBuffer& buffer = reader_.buffer();
    return core_.finish(buffer.absolute_byte_offset(), buffer.binary_byte_offset());
  }

 private:
  // One refill: true when there is something new to search.
  SinkAnswer fill() {
    LineBuffer& buffer = reader_.buffer();
    if (core_.pos() != buffer.buffer().size()) {
      platform::fatal_internal_error("reader search: the buffer was not searched to its end");
    }
    const bool binary_known = buffer.binary_byte_offset().has_value();
    const std::size_t old_length = buffer.buffer().size();
    const std::size_t consumed = core_.roll(buffer.buffer());
    buffer.consume(consumed);
    platform::Result<bool, platform::IoError> filled = reader_.fill();
    if (!filled.ok()) return std::move(filled).take_error();
    if (!binary_known && buffer.binary_byte_offset()) {
      SinkAnswer go = core_.binary_data(*buffer.binary_byte_offset());
      if (!go.ok() || !go.value()) return go;
    }
    if (!filled.value()) return false;
    if (buffer.binary_byte_offset() && searcher_.binary_policy().kind == BinaryKind::Quit) return false;
    if (consumed == 0 && buffer.buffer().size() == old_length) {
      // Only context kept from earlier passes is left: nothing new.
      buffer.consume(old_length);
      return false;
    }
    return true;
  }

  const LineSearcher& searcher_;
  SearchCore<M, S> core_;
  BufferedLineReader<R> reader_;
};

// The search of a haystack held whole in memory, as one buffer.
template <matcher::PatternMatcher M, SearchSink S>
class SliceLineSearch {
 public:
  SliceLineSearch(const LineSearcher& searcher, const M& matcher, S& sink, std::string_view slice)
      : core_(searcher, matcher, sink, true), slice_(slice) {}

  platform::Result<void, platform::IoError> run() {
    SinkAnswer began = core_.begin();
    if (!began.ok()) return std::move(began).take_error();
    if (began.value()) {
      SinkAnswer stop = core_.detect_binary(slice_, 0, std::min(slice_.size(), kSliceBinaryCheckLength));
      if (!stop.ok()) return std::move(stop).take_error();
      if (!stop.value()) {
        while (core_.pos() < slice_.size()) {
          SinkAnswer go = core_.match_by_line(slice_);
          if (!go.ok()) return std::move(go).take_error();
          if (!go.value()) break;
        }
      }
    }
    const std::optional<std::uint64_t> binary = core_.binary_byte_offset();
    const std::uint64_t searched = binary && *binary < core_.pos() ? *binary : core_.pos();
    return core_.finish(searched, binary);
  }

 private:
  SearchCore<M, S> core_;
  std::string_view slice_;
};

template <matcher::PatternMatcher M, typename S>
platform::Result<void, platform::IoError> LineSearcher::search_path(const M& matcher, std::string_view path,
                                                                    S& sink) {
  platform::Result<platform::File, platform::IoError> opened = platform::File::open_read_only(path);
  if (!opened.ok()) return std::move(opened).take_error();
  platform::File file = std::move(opened).value();
  platform::Result<void, platform::IoError> searched = search_file(matcher, file, sink);
  // The search's result wins; a failed close of a read-only file loses nothing.
  static_cast<void>(file.close());
  return searched;
}

template <matcher::PatternMatcher M, typename S>
platform::Result<void, platform::IoError> LineSearcher::search_file(const M& matcher, platform::File& file,
                                                                    S& sink) {
  static_assert(SearchSink<S>);
  if (const std::optional<platform::MemoryMap> map = open_memory_map(config_.mmap, file)) {
    return search_slice(matcher, map->bytes(), sink);
  }
  if (multi_line_with_matcher(matcher)) {
    // No configuration check on this path: a zero heap limit fails as the
    // whole read's limit error.
    platform::Result<void, platform::IoError> filled = fill_multi_line_buffer_from_file(file);
    if (!filled.ok()) return filled;
    BufferLoan<std::string> haystack = borrow_multi_line_buffer();
    return MultiLineSearch<M, S>(*this, matcher, sink, *haystack).run();
  }
  return search_reader(matcher, file, sink);
}

template <matcher::PatternMatcher M, platform::ByteReader R, typename S>
platform::Result<void, platform::IoError> LineSearcher::search_reader(const M& matcher, R& reader, S& sink) {
  static_assert(SearchSink<S>);
  if (const std::optional<SearchConfigError> error = check_config(matcher)) {
    return platform::make_err(SinkError::error_config(*error));
  }
  BufferLoan<std::vector<char>> work = borrow_decode_buffer();
  encoding::TranscodingReader<R> decoded(reader, decode_settings_, std::span<char>(work->data(), work->size()));
  if (multi_line_with_matcher(matcher)) {
    platform::Result<void, platform::IoError> filled = fill_multi_line_buffer_from_reader(decoded);
    if (!filled.ok()) return filled;
    BufferLoan<std::string> haystack = borrow_multi_line_buffer();
    return MultiLineSearch<M, S>(*this, matcher, sink, *haystack).run();
  }
  BufferLoan<LineBuffer> buffer = borrow_line_buffer();
  buffer->clear();
  return ReaderLineSearch<M, S, encoding::TranscodingReader<R>>(*this, matcher, sink, decoded, *buffer).run();
}

template <matcher::PatternMatcher M, typename S>
platform::Result<void, platform::IoError> LineSearcher::search_slice(const M& matcher, std::string_view slice,
                                                                     S& sink) {
  static_assert(SearchSink<S>);
  if (const std::optional<SearchConfigError> error = check_config(matcher)) {
    return platform::make_err(SinkError::error_config(*error));
  }
  if (slice_needs_transcoding(slice)) {
    SliceReader reader(slice);
    return search_reader(matcher, reader, sink);
  }
  if (multi_line_with_matcher(matcher)) return MultiLineSearch<M, S>(*this, matcher, sink, slice).run();
  return SliceLineSearch<M, S>(*this, matcher, sink, slice).run();
}

inline platform::Result<void, platform::IoError> LineSearcher::fill_multi_line_buffer_from_file(platform::File& file) {
  BufferLoan<std::vector<char>> work = borrow_decode_buffer();
  encoding::TranscodingReader<platform::File> decoded(file, decode_settings_,
                                                      std::span<char>(work->data(), work->size()));
  if (config_.heap_limit) return fill_multi_line_buffer_from_reader(decoded);
  BufferLoan<std::string> buffer = borrow_multi_line_buffer();
  buffer->clear();
  // A hint only: transcoding may change the size. The extra byte lets the
  // read that meets the end find room without growing the buffer.
  if (const platform::Result<std::uint64_t, platform::IoError> length = file.length(); length.ok()) {
    buffer->reserve(static_cast<std::size_t>(length.value() + 1));
  }
  return read_to_end(decoded, *buffer);
}

template <platform::ByteReader R>
platform::Result<void, platform::IoError> LineSearcher::fill_multi_line_buffer_from_reader(R& reader) {
  BufferLoan<std::string> buffer = borrow_multi_line_buffer();
  if (config_.heap_limit) return read_to_end_bounded(reader, *config_.heap_limit, *buffer);
  buffer->clear();
  return read_to_end(reader, *buffer);
}

}  // namespace zk::searcher
