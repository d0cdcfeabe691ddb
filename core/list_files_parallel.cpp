// The parallel listing: walkers, a bounded channel and one printer thread.
#include "core/list_files_parallel.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/threads.h"

namespace zk::core {

ignore::WalkDecision FilesVisitorClosure::call_mut(ignore::WalkResult result) {
  std::optional<Haystack> haystack = haystacks_.build_from_walk_result(std::move(result));
  if (!haystack) return ignore::WalkDecision::Continue;
  matched_.store(true);
  if (args_.quit_on_match) return ignore::WalkDecision::Quit;
  // A failed send means the printer thread has stopped: nothing more can
  // be printed.
  if (!sender_.send(std::move(*haystack))) return ignore::WalkDecision::Quit;
  return ignore::WalkDecision::Continue;
}

std::unique_ptr<ignore::EntryVisitor> FilesVisitorFactory::build() {
  auto closure = std::make_shared<FilesVisitorClosure>(sender_, haystacks_, matched_, args_);
  return std::make_unique<ignore::ClosureVisitor>(
      [closure](ignore::WalkResult&& result) { return closure->call_mut(std::move(result)); });
}

platform::Result<void, platform::IoError> files_printer_thread(
    printer::PathListPrinter<printer::StdoutStream> printer, platform::ChannelReceiver<Haystack> receiver) {
  std::deque<Haystack> batch;
  while (receiver.receive_all(batch)) {
    for (const Haystack& haystack : batch) {
      if (auto written = printer.write(haystack.path()); !written.ok()) return written;
    }
    batch.clear();
  }
  // Flushed here, not at release, so that a failed last block is reported.
  return printer.writer().flush();
}

platform::Result<bool, platform::Error> list_files_parallel(const HighLevelArgs& args) {
  printer::PathListPrinter<printer::StdoutStream> printer = args.build_path_printer(args.build_stdout());
  std::atomic<bool> matched{false};
  auto [sender, receiver] = platform::make_bounded_channel<Haystack>(kFilesChannelCapacity);

  // The printer thread's own state, moved in whole (the thread body must be
  // copyable, the printer and receiver are not).
  struct PrinterState {
    printer::PathListPrinter<printer::StdoutStream> printer;
    platform::ChannelReceiver<Haystack> receiver;
  };
  auto state = std::make_shared<PrinterState>(PrinterState{std::move(printer), std::move(receiver)});
  platform::Result<void, platform::IoError> printed;
  platform::ScopedThreads printer_thread;
  const bool started = printer_thread.spawn([&printed, state = std::move(state)]() mutable {
    auto owned = std::move(state);
    printed = files_printer_thread(std::move(owned->printer), std::move(owned->receiver));
  });
  if (!started) return platform::make_err(platform::Error("could not start the thread that prints the file list"));

  auto walk_builder = args.configure_walk();
  if (!walk_builder.ok()) {
    // Closing the channel lets the printer thread end; it is joined before
    // the error goes up.
    sender.release();
    printer_thread.join_all();
    return std::move(walk_builder).take_error();
  }
  {
    const HaystackBuilder haystacks(args.paths_implicit);
    FilesVisitorFactory factory(sender, haystacks, matched, args);
    walk_builder.value().build_parallel().run(factory);
  }
  // The visitors' senders went with the walk; the driver's is the last.
  sender.release();
  printer_thread.join_all();
  if (!printed.ok() && printed.error().kind() != platform::IoErrorKind::BrokenPipe) {
    return platform::make_err(platform::Error::from_io(std::move(printed).take_error().error));
  }
  return matched.load();
}

}  // namespace zk::core
