// The summary's two forms come from the statistics' own renderers; this
// file picks one and adds the JSON message's line end.
#include "core/summary.h"

#include "cli/messages.h"
#include "printer/json.h"

namespace zk::core {

std::string stats_summary_text(flags::SearchMode mode, const printer::SearchStats& total,
                               const printer::Duration& total_time) {
  if (mode != flags::SearchMode::JSON) return printer::summary_text(total, total_time);
  std::string text =
      printer::to_json_text(printer::summary_json_value(total, total_time), printer::JsonLayout::Compact);
  text += '\n';
  return text;
}

void report_nothing_searched() {
  cli::set_errored();
  cli::print_message(kNothingSearchedText);
}

}  // namespace zk::core
