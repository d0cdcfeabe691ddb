// The transcoding reader: wraps any byte reader and delivers its input as
// UTF-8.
//
// On the first read it sniffs for a byte-order mark (EF BB BF, FF FE, FE FF,
// in that order); a mark found names the encoding and, when the settings say
// so, wins over the explicit encoding and is removed. UTF-8, and input with
// neither a mark nor an explicit encoding, pass through unchanged (straight
// from the inner reader into the caller's buffer, after the few sniffed
// bytes). Every other encoding is decoded through the caller's work buffer
// by a Decoder, so the output is valid UTF-8 however the inner reader cuts
// its input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"
#include "searcher/encoding/encodings.h"
#include "searcher/encoding/decoder.h"

namespace zk::searcher::encoding {

// What the transcoding reader does, in the order the searcher sets them.
struct DecodeSettings {
  // The explicit encoding, or none.
  std::optional<Encoding> encoding;
  // UTF-8 input is delivered unchanged.
  bool utf8_passthru = true;
  // A sniffed byte-order mark wins over the explicit encoding.
  bool bom_override = true;
  // A byte-order mark that names the encoding used is removed.
  bool strip_bom = true;
  // Look for a byte-order mark at the start.
  bool bom_sniffing = true;

  friend bool operator==(const DecodeSettings&, const DecodeSettings&) = default;
};

// The encoding a byte-order mark at the start of `bytes` names, and the
// mark's length; none when `bytes` starts with no mark.
struct SniffedMark {
  Encoding encoding;
  std::size_t length;
};
std::optional<SniffedMark> sniff_byte_order_mark(std::string_view bytes);

// Whether `bytes` is a proper prefix of one of the three marks, so that more
// bytes are needed to tell.
bool could_begin_mark(std::string_view bytes);

// Owned by one search of one input; borrows the inner reader and the work
// buffer for its whole life.
template <platform::ByteReader R>
class TranscodingReader {
 public:
  // `work` must hold at least 16 bytes (the searcher's holds 8192).
  TranscodingReader(R& inner, const DecodeSettings& settings, std::span<char> work)
      : inner_(inner), settings_(settings), work_(work), decoder_(Encoding::Utf16Le) {
    if (work_.size() < 16) platform::fatal_internal_error("transcoding reader: work buffer under 16 bytes");
  }

  // Some bytes of UTF-8, 0 at the end of input, or an I/O error.
  platform::Result<std::size_t, platform::IoError> read(std::span<char> out) {
    if (out.empty()) return std::size_t{0};
    if (mode_ == Mode::Undecided) {
      if (platform::Result<void, platform::IoError> decided = decide(); !decided.ok()) {
        return std::move(decided).take_error();
      }
    }
    switch (mode_) {
      case Mode::PassThrough:
        if (work_pos_ < work_end_) return take_work(out);
        // The end met while sniffing is final: an interactive input would
        // otherwise wait for a second end-of-input.
        if (eof_) return std::size_t{0};
        return inner_.read(out);
      case Mode::Decode:
        return decode_into(out);
      case Mode::Undecided:
        break;
    }
    platform::fatal_internal_error("transcoding reader: no mode after the first read");
  }

 private:
  enum class Mode : std::uint8_t { Undecided, PassThrough, Decode };

  // Reads the first bytes, sniffs the mark and picks the mode.
  platform::Result<void, platform::IoError> decide() {
    if (settings_.bom_sniffing) {
      // Reading stops as soon as the bytes cannot begin a mark, so a short
      // first line of an interactive input is delivered at once.
      while (!eof_ && could_begin_mark(std::string_view(work_.data(), work_end_))) {
        platform::Result<std::size_t, platform::IoError> read =
            inner_.read(work_.subspan(work_end_, work_.size() - work_end_));
        if (!read.ok()) return std::move(read).take_error();
        if (read.value() == 0) eof_ = true;
        work_end_ += read.value();
      }
    }
    std::optional<Encoding> encoding = settings_.encoding;
    if (settings_.bom_sniffing) {
      if (const std::optional<SniffedMark> mark =
              sniff_byte_order_mark(std::string_view(work_.data(), work_end_))) {
        if (!encoding || settings_.bom_override) {
          encoding = mark->encoding;
          if (settings_.strip_bom) work_pos_ = mark->length;
        }
      }
    }
    // The replacement encoding has no label that reaches here: looking its
    // labels up fails.
    if (!encoding || !has_decoder(*encoding)) {
      mode_ = Mode::PassThrough;
    } else {
      mode_ = Mode::Decode;
      decoder_ = Decoder(*encoding);
    }
    return {};
  }

  std::size_t take_work(std::span<char> out) {
    const std::size_t n = std::min(out.size(), work_end_ - work_pos_);
    std::memcpy(out.data(), work_.data() + work_pos_, n);
    work_pos_ += n;
    return n;
  }

  platform::Result<std::size_t, platform::IoError> decode_into(std::span<char> out) {
    if (spill_pos_ < spill_len_) {
      const std::size_t n = std::min(out.size(), spill_len_ - spill_pos_);
      std::memcpy(out.data(), spill_ + spill_pos_, n);
      spill_pos_ += n;
      return n;
    }
    if (out.size() >= Decoder::kMinOutput) return decode_some(out);
    // A tiny buffer: decode into the spill and hand out what fits.
    platform::Result<std::size_t, platform::IoError> decoded = decode_some(std::span<char>(spill_, sizeof spill_));
    if (!decoded.ok()) return decoded;
    spill_len_ = decoded.value();
    spill_pos_ = std::min(out.size(), spill_len_);
    std::memcpy(out.data(), spill_, spill_pos_);
    return spill_pos_;
  }

  platform::Result<std::size_t, platform::IoError> decode_some(std::span<char> out) {
    for (;;) {
      if (work_pos_ < work_end_ || decoder_.has_queued()) {
        const Decoder::Progress progress =
            decoder_.decode(std::string_view(work_.data() + work_pos_, work_end_ - work_pos_), out);
        work_pos_ += progress.consumed;
        if (progress.written > 0) return progress.written;
        if (progress.consumed == 0 && decoder_.has_queued()) {
          platform::fatal_internal_error("transcoding reader: the decoder made no progress");
        }
        continue;
      }
      if (eof_) return decoder_.finish(out);
      platform::Result<std::size_t, platform::IoError> read = inner_.read(work_);
      if (!read.ok()) return std::move(read).take_error();
      work_pos_ = 0;
      work_end_ = read.value();
      if (work_end_ == 0) eof_ = true;
    }
  }

  R& inner_;
  DecodeSettings settings_;
  std::span<char> work_;
  std::size_t work_pos_ = 0;
  std::size_t work_end_ = 0;
  bool eof_ = false;
  Mode mode_ = Mode::Undecided;
  Decoder decoder_;
  char spill_[Decoder::kMinOutput] = {};
  std::size_t spill_pos_ = 0;
  std::size_t spill_len_ = 0;
};

}  // namespace zk::searcher::encoding
