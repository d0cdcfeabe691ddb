// The texts of the walks' skip records.
#include "ignore/skip_log.h"

#include <string>

namespace zk::ignore {
namespace {

constexpr std::string_view kTarget = "zk::ignore::walk";

// Joins the parts as "path: what: reason", for example "a/b: skipped: hidden (--hidden searches
// it)". The text is put together before the level is handed on, so each call pays for the
// formatting.
void log_skip(std::string_view path, std::string_view what, std::string_view reason) {
  std::string message(path);
  message += ": ";
  message += what;
  message += ": ";
  message += reason;
  ZK_LOG(platform::LogLevel::Debug, kTarget, std::move(message));
}

// "the rule '{text}' of {file}:{line}", or without the place for rules
// that came from no file.
std::string rule_reason(const IgnoreRule& rule) {
  std::string reason = "ignored by the rule '" + rule.source_text + "'";
  // An unset path and an empty one both mean that there is no file to name.
  if (rule.source_path && !rule.source_path->empty()) {
    reason += " of " + *rule.source_path;
    if (rule.line_number != 0) reason += ":" + std::to_string(rule.line_number);
  }
  return reason;
}

std::string verdict_reason(const IgnoreVerdict& verdict) {
  switch (verdict.source()) {
    case VerdictSource::OverrideGlob:
      // Without a rule no single glob is to blame: the path was left out because none included it.
      // The missing type below is read the same way.
      if (verdict.rule() == nullptr) return "no override glob (-g/--glob) includes it";
      return "ignored by the override glob '" + verdict.rule()->source_text + "'";
    case VerdictSource::RuleFile:
      if (verdict.rule() == nullptr) return "ignored by an ignore file";
      return rule_reason(*verdict.rule());
    case VerdictSource::FileType:
      if (verdict.type() == nullptr) return "of no selected file type (-t/--type)";
      return "of the file type '" + verdict.type()->name + "', not wanted (-T/--type-not)";
    case VerdictSource::HiddenEntry:
      return "hidden (--hidden searches it)";
  }
  // Reached only for a source that no case handles.
  return "ignored";
}

}  // namespace

// Meant for verdicts that ignore: the texts say so without testing it.
void log_ignored(std::string_view path, const IgnoreVerdict& verdict) {
  log_skip(path, "skipped", verdict_reason(verdict));
}

void log_too_large(std::string_view path, std::uint64_t size, std::uint64_t limit) {
  log_skip(path, "skipped",
           std::to_string(size) + " bytes, larger than --max-filesize " + std::to_string(limit));
}

void log_own_output(std::string_view path) {
  log_skip(path, "skipped", "it is the file standard output writes to");
}

void log_other_file_system(std::string_view path) {
  // Worded apart from "skipped", since it is the descent that is left out.
  log_skip(path, "not descended into", "on another file system (--one-file-system)");
}

void log_depth_limit(std::string_view path, std::uint64_t max_depth) {
  log_skip(path, "not descended into", "at the depth limit (--max-depth " + std::to_string(max_depth) + ")");
}

}  // namespace zk::ignore
