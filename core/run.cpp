#include "core/run.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "core/documents.h"
#include "cli/trim.h"
#include "platform/descriptor.h"
#include "platform/output_lock.h"

namespace zk::core {
namespace {

platform::Error not_built(const char* what) { return platform::Error(std::string(what) + " is not built yet"); }

}  // namespace

platform::Result<void, platform::Error> print_document(std::string_view text) {
  std::string out(cli::trim_white_space_end(text));
  out += '\n';
  const std::lock_guard<std::mutex> lock(platform::stdout_lock());
  auto written = platform::write_all_to_descriptor(
      platform::kStdoutDescriptor, {reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
  if (!written.ok()) return platform::make_err(platform::Error::from_io(std::move(written).error()));
  return {};
}

platform::Result<ExitStatus, platform::Error> run(ParseOutcome outcome) {
  switch (outcome.kind()) {
    case ParseOutcome::Kind::Error: return platform::make_err(std::move(outcome.error()));
    case ParseOutcome::Kind::Special: {
      SpecialText special = special_mode_text(outcome.special());
      auto printed = print_document(special.text);
      if (!printed.ok()) return std::move(printed).take_error();
      return special.status;
    }
    case ParseOutcome::Kind::Args: break;
  }
  const flags::RunMode& mode = outcome.args().mode();
  switch (mode.kind) {
    case flags::RunMode::Kind::Generate: return run_generate(mode.generate);
    case flags::RunMode::Kind::Search: return platform::make_err(not_built("searching"));
    case flags::RunMode::Kind::Files: return platform::make_err(not_built("listing files"));
    case flags::RunMode::Kind::Types: return platform::make_err(not_built("listing file types"));
  }
  platform::fatal_internal_error("run mode out of range");
}

}  // namespace zk::core
