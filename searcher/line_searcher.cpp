/*
 * Builds line searchers from a config, guards their reusable buffers, and words the errors of a
 * bad setup. The builder settles the config first, then derives the line buffer's size and growth
 * and the decoder settings from it, and hands all three to the searcher. Two helpers answer
 * questions about the input: whether a slice must be decoded first, and whether a file can be
 * memory-mapped. The in-use flags mark buffers that are lent out, and calls that would replace or
 * reconfigure such a buffer end in a fatal error.
 */
#include "searcher/line_searcher.h"

#include "searcher/encoding/labels.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::searcher {

SearchConfigError SearchConfigError::mismatched_line_terminators(matcher::LineTerminator matcher,
                                                                 matcher::LineTerminator searcher) {
  SearchConfigError error(Kind::MismatchedLineTerminators);
  error.matcher_ = matcher;
  error.searcher_ = searcher;
  return error;
}

// Keeps its own copy of the label's bytes, which need not be valid UTF-8: the display text
// converts them lossily, while the debug text lists them as numbers.
SearchConfigError SearchConfigError::unknown_encoding(std::string_view label) {
  SearchConfigError error(Kind::UnknownEncoding);
  error.label_ = std::string(label);
  return error;
}

void SearchConfigError::append_display(std::string& out) const {
  out += "grep config error: ";
  switch (kind_) {
    case Kind::SearchUnavailable:
      out += "no available searchers";
      return;
    case Kind::MismatchedLineTerminators:
      out += "mismatched line terminators, matcher has ";
      matcher_.append_debug(out);
      out += " but searcher has ";
      searcher_.append_debug(out);
      return;
    case Kind::UnknownEncoding:
      out += "unknown encoding: ";
      encoding::append_utf8_lossy(label_, out);
      return;
  }
}

std::string SearchConfigError::display() const {
  std::string out;
  append_display(out);
  return out;
}

void SearchConfigError::append_debug(std::string& out) const {
  switch (kind_) {
    case Kind::SearchUnavailable:
      out += "SearchUnavailable";
      return;
    case Kind::MismatchedLineTerminators:
      out += "MismatchedLineTerminators { matcher: ";
      matcher_.append_debug(out);
      out += ", searcher: ";
      searcher_.append_debug(out);
      out += " }";
      return;
    case Kind::UnknownEncoding:
      out += "UnknownEncoding { label: [";
      for (std::size_t i = 0; i < label_.size(); ++i) {
        if (i > 0) out += ", ";
        // The cast keeps bytes of 0x80 and up positive where char is signed: 0xE9 prints as 233,
        // not -23.
        out += std::to_string(static_cast<unsigned char>(label_[i]));
      }
      out += "] }";
      return;
  }
}

std::string SearchConfigError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

platform::Result<InputEncoding, SearchConfigError> InputEncoding::from_label(std::string_view label) {
  const std::optional<encoding::Encoding> found = encoding::lookup_label(label);
  // A label that resolves to Replacement is refused with the same error as an unknown one, so no
  // InputEncoding made here holds it.
  if (!found || *found == encoding::Encoding::Replacement) {
    return platform::make_err(SearchConfigError::unknown_encoding(label));
  }
  return InputEncoding(*found);
}

LineSearcher::LineSearcher(LineSearcherConfig config, encoding::DecodeSettings decode_settings,
                           LineBuffer line_buffer)
    : config_(std::move(config)),
      decode_settings_(decode_settings),
      decode_buffer_(kDecodeBufferSize, '\0'),
      line_buffer_(std::move(line_buffer)) {}

// Copies the buffers but not the in-use flags, so a copy made while the source has a buffer lent
// out does not count as borrowed itself.
LineSearcher::LineSearcher(const LineSearcher& other)
    : config_(other.config_),
      decode_settings_(other.decode_settings_),
      decode_buffer_(other.decode_buffer_),
      line_buffer_(other.line_buffer_),
      multi_line_buffer_(other.multi_line_buffer_) {}

LineSearcher& LineSearcher::operator=(const LineSearcher& other) {
  if (this == &other) return *this;
  // Assigning would overwrite storage that a borrower still refers to. Only this object's flags
  // matter, as the other side is just read.
  if (decode_buffer_in_use_ || line_buffer_in_use_ || multi_line_buffer_in_use_) {
    platform::fatal_internal_error("line searcher: assigned to while a buffer is borrowed");
  }
  config_ = other.config_;
  decode_settings_ = other.decode_settings_;
  decode_buffer_ = other.decode_buffer_;
  line_buffer_ = other.line_buffer_;
  multi_line_buffer_ = other.multi_line_buffer_;
  return *this;
}

// The policy is held both in the config and in the line buffer, so both must change together.
void LineSearcher::set_binary_policy(BinaryPolicy policy) {
  if (line_buffer_in_use_) {
    platform::fatal_internal_error("line searcher: binary policy changed while the line buffer is in use");
  }
  config_.binary = policy;
  line_buffer_.set_binary(policy);
}

// An explicit encoding wins even with BOM sniffing off; otherwise only a recognised byte order
// mark, looked for when sniffing is on, calls for decoding.
bool LineSearcher::slice_needs_transcoding(std::string_view slice) const {
  if (config_.encoding) return true;
  if (!config_.bom_sniffing) return false;
  return encoding::sniff_byte_order_mark(slice).has_value();
}

// Returns nullopt for a policy of Never, an unreadable length or one above INT64_MAX, so callers
// need another way to read the file.
std::optional<platform::MemoryMap> open_memory_map(MmapPolicy policy, const platform::File& file) {
  if (policy == MmapPolicy::Never) return std::nullopt;
  const platform::Result<std::uint64_t, platform::IoError> length = file.length();
  if (!length.ok()) return std::nullopt;
  if (length.value() > static_cast<std::uint64_t>(INT64_MAX)) {
    // Made for the record and dropped: a map that cannot be made is no error.
    const platform::IoError dropped =
        platform::IoError::with_message(platform::IoErrorKind::InvalidData, "memory map length overflows isize");
    static_cast<void>(dropped);
    return std::nullopt;
  }
  return platform::MemoryMap::map_read_only(file, length.value());
}

LineSearcher LineSearcherBuilder::build() const {
  LineSearcherConfig config = config_;
  if (config.passthru) {
    config.before_context = 0;
    config.after_context = 0;
  }
  std::uint64_t capacity = kLineBufferCapacity;
  BufferGrowth growth = BufferGrowth::unbounded();
  // The heap limit covers starting capacity plus growth. A limit 1000 above kLineBufferCapacity
  // allows 1000 bytes of growth; a limit of 100, if below it, gives a buffer of 100 that may not
  // grow.
  if (config.heap_limit) {
    const std::uint64_t limit = *config.heap_limit;
    if (limit > kLineBufferCapacity) {
      growth = BufferGrowth::bounded_by(limit - kLineBufferCapacity);
    } else {
      capacity = limit;
      growth = BufferGrowth::bounded_by(0);
    }
  }
  // This and the decode settings read the config, so they must come before it is moved into the
  // searcher.
  LineBuffer line_buffer(capacity, growth, config.binary, config.line_term.as_byte());
  encoding::DecodeSettings decode_settings;
  decode_settings.encoding =
      config.encoding ? std::optional<encoding::Encoding>(config.encoding->encoding()) : std::nullopt;
  decode_settings.utf8_passthru = true;
  decode_settings.bom_override = true;
  decode_settings.strip_bom = config.bom_sniffing;
  decode_settings.bom_sniffing = config.bom_sniffing;
  return LineSearcher(std::move(config), decode_settings, std::move(line_buffer));
}

}  // namespace zk::searcher
