// The configured line searcher: its settings, the builder that makes its
// buffers, the per-input binary policy, the input encoding chosen by label,
// the test whether an in-memory input must be transcoded, and the
// searcher's configuration error.
//
// A LineSearcher is built once per run and copied once per worker thread; a
// copy has the same settings and its own buffers with the same contents.
// Each of its three buffers (the transcoding work buffer, the line buffer and
// the multi-line buffer) is lent to one search step at a time; borrowing one
// that is already lent is a broken invariant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/line_terminator.h"
#include "matcher/pattern_matcher.h"
#include "platform/file.h"
#include "platform/memory_map.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/fatal.h"
#include "platform/result.h"
#include "searcher/encoding/encodings.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/line_buffer.h"

namespace zk::searcher {

// The searcher's configuration error.
class SearchConfigError {
 public:
  enum class Kind : std::uint8_t { SearchUnavailable, MismatchedLineTerminators, UnknownEncoding };

  static SearchConfigError search_unavailable() { return SearchConfigError(Kind::SearchUnavailable); }
  static SearchConfigError mismatched_line_terminators(matcher::LineTerminator matcher,
                                                       matcher::LineTerminator searcher);
  // Carries a copy of `label`'s bytes.
  static SearchConfigError unknown_encoding(std::string_view label);

  Kind kind() const { return kind_; }
  // The matcher's and the searcher's terminators (MismatchedLineTerminators).
  matcher::LineTerminator matcher_terminator() const { return matcher_; }
  matcher::LineTerminator searcher_terminator() const { return searcher_; }
  // The label's bytes (UnknownEncoding).
  const std::string& label() const { return label_; }

  // "grep config error: ..." as the variant says.
  std::string display() const;
  void append_display(std::string& out) const;
  // The variant name and its fields, as in
  // "UnknownEncoding { label: [102, 111, 111] }".
  std::string debug() const;
  void append_debug(std::string& out) const;

  friend bool operator==(const SearchConfigError&, const SearchConfigError&) = default;

 private:
  explicit SearchConfigError(Kind kind) : kind_(kind) {}

  Kind kind_;
  matcher::LineTerminator matcher_;
  matcher::LineTerminator searcher_;
  std::string label_;
};

// An explicit input encoding: one of the standard's encodings other than its
// replacement encoding.
class InputEncoding {
 public:
  // The encoding `label` names (surrounding ASCII whitespace ignored, ASCII
  // letters in either case), or UnknownEncoding with a copy of the label for
  // a label the standard does not know or one naming the replacement encoding.
  static platform::Result<InputEncoding, SearchConfigError> from_label(std::string_view label);

  encoding::Encoding encoding() const { return encoding_; }
  // The standard's name, as in "UTF-16LE".
  std::string_view name() const { return encoding::encoding_name(encoding_); }
  friend bool operator==(const InputEncoding&, const InputEncoding&) = default;

 private:
  explicit InputEncoding(encoding::Encoding encoding) : encoding_(encoding) {}
  encoding::Encoding encoding_;
};

// Whether files may be searched through a memory map.
enum class MmapPolicy : std::uint8_t {
  // Map a file when possible.
  Auto = 0,
  Never = 1,
};

// The memory map of `file` that `policy` allows: none under Never, when the
// length cannot be read or does not fit a signed 64-bit size, or when the
// system refuses; never an error (the file is read instead).
std::optional<platform::MemoryMap> open_memory_map(MmapPolicy policy, const platform::File& file);

// The searcher's settings. Fields the search set-up always sets have plain
// defaults here (newline terminator, off, Never).
struct LineSearcherConfig {
  // Bound in bytes on the line buffer and the multi-line buffer; none for unbounded.
  std::optional<std::uint64_t> heap_limit;
  std::uint64_t before_context = 0;
  std::uint64_t after_context = 0;
  // When set, every input is transcoded to UTF-8 before it is searched.
  std::optional<InputEncoding> encoding;
  matcher::LineTerminator line_term;
  BinaryPolicy binary = BinaryPolicy::none();
  bool invert_match = false;
  // Report every line: matches as matches, the rest as passthrough context.
  bool passthru = false;
  bool line_number = false;
  MmapPolicy mmap = MmapPolicy::Never;
  bool multi_line = false;
  bool bom_sniffing = true;
  // After a match, end the input at the first line that does not match.
  bool stop_on_nonmatch = false;
};

// A buffer lent by the searcher; given back when the loan is destroyed.
template <typename T>
class BufferLoan {
 public:
  BufferLoan(T& buffer, bool& in_use) : buffer_(&buffer), in_use_(&in_use) {}
  BufferLoan(const BufferLoan&) = delete;
  BufferLoan& operator=(const BufferLoan&) = delete;
  ~BufferLoan() { *in_use_ = false; }
  T& operator*() const { return *buffer_; }
  T* operator->() const { return buffer_; }

 private:
  T* buffer_;
  bool* in_use_;
};

// Owned by one thread; copied once per worker thread.
class LineSearcher {
 public:
  // A copy has the same settings and its own buffers with the same contents
  // (moving copies too). Copying into a searcher whose buffer is lent is a
  // broken invariant.
  LineSearcher(const LineSearcher& other);
  LineSearcher& operator=(const LineSearcher& other);

  // The settings as built (contexts zeroed under passthru).
  const LineSearcherConfig& config() const { return config_; }
  std::optional<std::uint64_t> heap_limit() const { return config_.heap_limit; }
  std::uint64_t before_context() const { return config_.before_context; }
  std::uint64_t after_context() const { return config_.after_context; }
  const std::optional<InputEncoding>& encoding() const { return config_.encoding; }
  matcher::LineTerminator line_terminator() const { return config_.line_term; }
  BinaryPolicy binary_policy() const { return config_.binary; }
  bool invert_match() const { return config_.invert_match; }
  bool passthru() const { return config_.passthru; }
  bool line_number() const { return config_.line_number; }
  MmapPolicy mmap() const { return config_.mmap; }
  bool multi_line() const { return config_.multi_line; }
  bool bom_sniffing() const { return config_.bom_sniffing; }
  bool stop_on_nonmatch() const { return config_.stop_on_nonmatch; }
  // The settings of the transcoding reader.
  const encoding::DecodeSettings& decode_settings() const { return decode_settings_; }

  // Sets the binary policy of the settings and of the line buffer, for the
  // next input; the line buffer must not be lent.
  void set_binary_policy(BinaryPolicy policy);

  // True when an in-memory input must go through the transcoding reader: an
  // explicit encoding is set, or sniffing is on and `slice` starts with a
  // byte-order mark (EF BB BF, FF FE or FE FF).
  bool slice_needs_transcoding(std::string_view slice) const;

  // The configuration check run before every reader and slice search:
  // SearchUnavailable with a zero heap limit and no memory maps,
  // MismatchedLineTerminators when the matcher declares another terminator.
  template <matcher::PatternMatcher M>
  std::optional<SearchConfigError> check_config(const M& matcher) const {
    if (config_.heap_limit == std::uint64_t{0} && config_.mmap == MmapPolicy::Never) {
      return SearchConfigError::search_unavailable();
    }
    if (const std::optional<matcher::LineTerminator> own = matcher.line_terminator();
        own && *own != config_.line_term) {
      return SearchConfigError::mismatched_line_terminators(*own, config_.line_term);
    }
    return std::nullopt;
  }
  // True when multi-line mode is on and `matcher` could match across a line
  // end (it does not exclude the terminator).
  template <matcher::PatternMatcher M>
  bool multi_line_with_matcher(const M& matcher) const {
    return config_.multi_line && !matcher::excludes_line_terminator(matcher, config_.line_term);
  }

  // The searches of one input (defined in searcher/search.h): each reports
  // to `sink` and returns nothing or the first error (an open, read,
  // configuration, matcher or sink error).
  //
  // Opens `path` and searches the file; an open error reaches no sink.
  template <matcher::PatternMatcher M, typename S>
  platform::Result<void, platform::IoError> search_path(const M& matcher, std::string_view path, S& sink);
  // Searches an open file through a memory map when the policy allows one
  // and the system gives one, else through reads.
  template <matcher::PatternMatcher M, typename S>
  platform::Result<void, platform::IoError> search_file(const M& matcher, platform::File& file, S& sink);
  // Searches what `reader` delivers, through the transcoding reader and the
  // line buffer.
  template <matcher::PatternMatcher M, platform::ByteReader R, typename S>
  platform::Result<void, platform::IoError> search_reader(const M& matcher, R& reader, S& sink);
  // Searches a haystack held whole in memory (through reads of it when it
  // must be transcoded).
  template <matcher::PatternMatcher M, typename S>
  platform::Result<void, platform::IoError> search_slice(const M& matcher, std::string_view slice, S& sink);

  // The whole reads of multi-line search (defined in searcher/search.h):
  // afterwards the multi-line buffer holds the whole input as the
  // transcoding reader delivers it, or the read failed with a read error or,
  // under a heap limit, with the limit error once the input reaches the
  // limit (a limit of 0 fails at once). Interrupted reads are retried.
  //
  // Reads `file` through the transcoding reader; without a heap limit the
  // buffer first reserves the file's length + 1 bytes when the length is
  // known, so a file that keeps its size is read without reallocating.
  platform::Result<void, platform::IoError> fill_multi_line_buffer_from_file(platform::File& file);
  // Reads `reader` (already transcoding, when it must) to its end.
  template <platform::ByteReader R>
  platform::Result<void, platform::IoError> fill_multi_line_buffer_from_reader(R& reader);

  // The buffers, lent to one search step at a time.
  BufferLoan<std::vector<char>> borrow_decode_buffer() { return lend(decode_buffer_, decode_buffer_in_use_); }
  BufferLoan<LineBuffer> borrow_line_buffer() { return lend(line_buffer_, line_buffer_in_use_); }
  BufferLoan<std::string> borrow_multi_line_buffer() {
    return lend(multi_line_buffer_, multi_line_buffer_in_use_);
  }
  // Read access for inspection.
  const std::vector<char>& decode_buffer() const { return decode_buffer_; }
  const LineBuffer& line_buffer() const { return line_buffer_; }
  const std::string& multi_line_buffer() const { return multi_line_buffer_; }

 private:
  friend class LineSearcherBuilder;
  LineSearcher(LineSearcherConfig config, encoding::DecodeSettings decode_settings, LineBuffer line_buffer);

  template <typename T>
  static BufferLoan<T> lend(T& buffer, bool& in_use) {
    if (in_use) platform::fatal_internal_error("line searcher: a buffer was borrowed while already in use");
    in_use = true;
    return BufferLoan<T>(buffer, in_use);
  }

  LineSearcherConfig config_;
  encoding::DecodeSettings decode_settings_;
  std::vector<char> decode_buffer_;
  LineBuffer line_buffer_;
  std::string multi_line_buffer_;
  bool decode_buffer_in_use_ = false;
  bool line_buffer_in_use_ = false;
  bool multi_line_buffer_in_use_ = false;
};

// Makes a LineSearcher from a configuration.
class LineSearcherBuilder {
 public:
  explicit LineSearcherBuilder(LineSearcherConfig config = {}) : config_(std::move(config)) {}
  LineSearcherConfig& config() { return config_; }
  const LineSearcherConfig& config() const { return config_; }

  // The searcher with its buffers: an 8 KiB zeroed work buffer, and a line
  // buffer of 64 KiB (or the heap limit when smaller) that may grow by the
  // rest of the limit, or without bound when there is none. Cannot fail.
  LineSearcher build() const;

 private:
  LineSearcherConfig config_;
};

// The size of the transcoding reader's work buffer.
inline constexpr std::size_t kDecodeBufferSize = 8192;
// The initial size of the line buffer without a smaller heap limit.
inline constexpr std::uint64_t kLineBufferCapacity = 65536;

}  // namespace zk::searcher
