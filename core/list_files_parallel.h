// The file listing on many threads.
//
// The walker threads turn walk results into haystacks and send them into a
// bounded channel; one printer thread, the only one writing standard
// output, prints each path as it arrives. The channel holds at most
// `kFilesChannelCapacity` haystacks: while standard output is slow (a
// paused pager) the walkers wait instead of queueing without limit. When
// the printer thread stops on a write error it drops its end of the
// channel, which wakes every waiting walker with a failure; the walk then
// quits. The driver always joins the printer thread before it returns.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "core/haystack.h"
#include "core/high_args.h"
#include "ignore/parallel_walk.h"
#include "platform/bounded_channel.h"
#include "platform/error.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/path_list.h"
#include "printer/stdout_stream.h"

namespace zk::core {

// How many haystacks wait at most between the walkers and the printer.
inline constexpr std::size_t kFilesChannelCapacity = 4096;

// Lists the record's files on several threads; whether any was found, or
// the error of the walk configuration or of a write other than a broken
// pipe.
platform::Result<bool, platform::Error> list_files_parallel(const HighLevelArgs& args);

// Prints the path of every haystack received, in the order received, until
// the channel is closed and empty; flushes at the end. The first write
// error ends it (dropping the receiver, so later sends fail) and is its
// result.
platform::Result<void, platform::IoError> files_printer_thread(
    printer::PathListPrinter<printer::StdoutStream> printer, platform::ChannelReceiver<Haystack> receiver);

// One walker thread's listing state: its own sender and references to what
// all threads share.
class FilesVisitorClosure {
 public:
  FilesVisitorClosure(platform::ChannelSender<Haystack> sender, const HaystackBuilder& haystacks,
                      std::atomic<bool>& matched, const HighLevelArgs& args)
      : sender_(std::move(sender)), haystacks_(haystacks), matched_(matched), args_(args) {}

  // Sends the haystack of `result`, if any; Quit under --quiet once one was
  // found, or when the printer thread has gone; Continue otherwise.
  ignore::WalkDecision call_mut(ignore::WalkResult result);

 private:
  platform::ChannelSender<Haystack> sender_;
  const HaystackBuilder& haystacks_;
  std::atomic<bool>& matched_;
  const HighLevelArgs& args_;
};

// Makes one visitor per walker thread, each with a copy of the driver's
// sender. Used on the starting thread only.
class FilesVisitorFactory final : public ignore::EntryVisitorFactory {
 public:
  FilesVisitorFactory(const platform::ChannelSender<Haystack>& sender, const HaystackBuilder& haystacks,
                      std::atomic<bool>& matched, const HighLevelArgs& args)
      : sender_(sender), haystacks_(haystacks), matched_(matched), args_(args) {}

  // A visitor with its own copy of the sender.
  std::unique_ptr<ignore::EntryVisitor> build() override;

 private:
  const platform::ChannelSender<Haystack>& sender_;
  const HaystackBuilder& haystacks_;
  std::atomic<bool>& matched_;
  const HighLevelArgs& args_;
};

}  // namespace zk::core
