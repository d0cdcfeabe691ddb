// The path printer of file listing: one path per line, in the path colour
// and inside a hyperlink when colour is on, followed by the terminator byte.
//
// Without colour support the writer receives the path's bytes and the
// terminator and nothing else. With it, a link is started when the format
// is not empty and the writer writes ANSI sequences (and the path has a
// link form), then the coloured path, the end of the link and the
// terminator. Nothing is counted: the listing keeps no statistics. The
// printer belongs to the one thread that owns its output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_spec.h"
#include "printer/color_writer.h"
#include "printer/hyperlink.h"
#include "printer/hyperlink_writer.h"
#include "printer/printable_path.h"

namespace zk::printer {

// Every setting of the path printer; only the path colour is used.
struct PathListPrinterConfig {
  PrinterColors colors;
  HyperlinkSettings hyperlink;
  std::optional<std::uint8_t> path_separator;
  std::uint8_t terminator = '\n';
};

template <ColorWriter W>
class PathListPrinter;

// Fills a configuration and builds path printers from it.
class PathListPrinterBuilder {
 public:
  PathListPrinterBuilder() = default;

  const PathListPrinterConfig& config() const { return config_; }

  PathListPrinterBuilder& set_colors(PrinterColors colors) {
    config_.colors = colors;
    return *this;
  }
  // Takes a reference to the shared settings, letting the old one go.
  PathListPrinterBuilder& set_hyperlink(HyperlinkSettings hyperlink) {
    config_.hyperlink = std::move(hyperlink);
    return *this;
  }
  PathListPrinterBuilder& set_path_separator(std::optional<std::uint8_t> separator) {
    config_.path_separator = separator;
    return *this;
  }
  PathListPrinterBuilder& set_terminator(std::uint8_t terminator) {
    config_.terminator = terminator;
    return *this;
  }

  // A printer over `writer` with a copy of the configuration.
  template <ColorWriter W>
  PathListPrinter<W> build(W writer) const {
    return PathListPrinter<W>(config_, std::move(writer));
  }

 private:
  PathListPrinterConfig config_;
};

template <ColorWriter W>
class PathListPrinter {
 public:
  PathListPrinter(PathListPrinterConfig config, W writer)
      : config_(std::move(config)), writer_(std::move(writer)), hyperlink_writer_(config_.hyperlink) {}

  const PathListPrinterConfig& config() const { return config_; }
  W& writer() { return writer_; }
  const W& writer() const { return writer_; }

  // Prints `path` and the terminator; the first write error ends the call.
  platform::Result<void, platform::IoError> write(std::string_view path) {
    PrintablePath printable(path);
    printable.with_separator(config_.path_separator);
    const std::uint8_t terminator[1] = {config_.terminator};
    if (!writer_.supports_color()) {
      if (auto written = write_all(byte_span(printable.bytes())); !written.ok()) return written;
      return write_all(terminator);
    }
    auto opened = hyperlink_writer_.begin_for_path(printable, std::nullopt, std::nullopt, writer_);
    if (!opened.ok()) return std::move(opened).take_error();
    if (auto set = writer_.set_color(config_.colors.path()); !set.ok()) return set;
    if (auto written = write_all(byte_span(printable.bytes())); !written.ok()) return written;
    if (auto reset = writer_.reset_color(); !reset.ok()) return reset;
    if (auto ended = hyperlink_writer_.end(opened.value(), writer_); !ended.ok()) return ended;
    return write_all(terminator);
  }

 private:
  platform::Result<void, platform::IoError> write_all(std::span<const std::uint8_t> bytes) {
    return write_all_to(writer_, bytes, [](std::size_t) {});
  }

  PathListPrinterConfig config_;
  W writer_;
  HyperlinkWriter hyperlink_writer_;
};

}  // namespace zk::printer
