// The walk builder filled from the record: roots, --ignore-file rule sets,
// limits, threads, the own-output rule, overrides and types, the ignore
// switches, the custom ignore file ".zkignore" and the sibling order of an
// ascending path sort.
//
// Problems with --ignore-file files are printed as they are found (under
// both message switches) and never set the error flag: each file that can
// be read still contributes its good lines, an unreadable one nothing.
#include <optional>
#include <string>
#include <string_view>

#include "cli/messages.h"
#include "core/high_args.h"
#include "ignore/error.h"
#include "ignore/rule_set.h"
#include "platform/fatal.h"

namespace zk::core {
namespace {

constexpr std::string_view kCustomIgnoreFileName = ".zkignore";

// Reads the ignore file `path` into an explicit rule set of `builder`,
// rooted at the current directory, matching letter case exactly whatever
// --ignore-file-case-insensitive says; prints its problems.
void add_explicit_ignore_file(ignore::DirWalkBuilder& builder, std::string_view path) {
  std::optional<ignore::IgnoreError> problem;
  if (const std::optional<std::string> current_dir = builder.current_dir()) {
    ignore::IgnoreRuleSetBuilder rules(*current_dir);
    ignore::PartialErrorList problems;
    problems.push_if_some(rules.add_file(path));
    auto built = rules.build();
    if (built.ok()) {
      builder.ignore_builder().add_ignore_rules(std::move(built).value());
    } else {
      problems.push(std::move(built).error());
    }
    problem = std::move(problems).into_error();
  } else {
    problem = ignore::IgnoreError::io(
        platform::IoError::other("CWD is not known, ignoring global gitignore " + std::string(path)));
  }
  if (problem && cli::messages_enabled() && cli::ignore_messages_enabled()) cli::write_message(problem->display());
}

}  // namespace

platform::Result<ignore::DirWalkBuilder, platform::Error> HighLevelArgs::configure_walk() const {
  ignore::DirWalkBuilder builder;
  for (const OsString& path : paths) builder.add_root(path);
  if (!no_ignore_files) {
    for (const OsString& path : ignore_files) add_explicit_ignore_file(builder, path);
  }
  builder.set_max_depth(max_depth);
  builder.set_follow_links(follow);
  builder.set_max_file_size(max_filesize);
  builder.set_threads(threads);
  builder.set_one_file_system(one_file_system);
  // A search never reads the file its own output goes to; a listing lists it.
  builder.skip_own_output(run_mode.kind == RunMode::Kind::Search);
  builder.set_overrides(override_globs);
  builder.set_types(file_types);

  ignore::IgnoreSettings& settings = builder.ignore_builder().settings();
  settings.skip_hidden = !hidden;
  settings.read_dot_ignore = !no_ignore_dot;
  settings.use_parent_dirs = !no_ignore_parent;
  settings.use_global_excludes = !no_ignore_global && !no_ignore_vcs;
  settings.read_gitignore = !no_ignore_vcs;
  settings.read_git_exclude = !no_ignore_exclude && !no_ignore_vcs;
  settings.case_insensitive_files = ignore_file_case_insensitive;
  settings.require_repository = !no_require_git;
  if (!no_ignore_dot) builder.ignore_builder().add_custom_file_name(std::string(kCustomIgnoreFileName));

  if (sort) {
    // The record settles on one thread whenever a sort is asked for.
    if (threads != 1) platform::fatal_internal_error("sorting implies single threaded");
    if (sort->key == SortSpec::Key::Path && sort->order == SortSpec::Order::Ascending) {
      builder.sort_by_file_name(ignore::EntryComparator(compare_file_names));
    }
  }
  return builder;
}

}  // namespace zk::core
