// Update handlers of the filter flags: ignore rules, hidden and binary
// files, globs, file types, depth, size, links and file systems. Globs and
// type names are only recorded; they are compiled and looked up when the
// walker is built. -u lowers the filtering one step per occurrence, up to
// three.

#include <string>

#include "core/flags/handlers.h"

namespace zk::core::flags::handlers {

using platform::make_err;

namespace {

// The five ignore switches that --no-ignore and the first -u turn on
// together; --no-ignore-files is not one of them.
void set_ignore_switches(LowLevelArgs& args, bool on) {
  args.no_ignore_dot = on;
  args.no_ignore_exclude = on;
  args.no_ignore_global = on;
  args.no_ignore_parent = on;
  args.no_ignore_vcs = on;
}

ApplyResult append_type_change(FlagValue value, TypeChange::Kind kind, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  args.type_changes.push_back({kind, std::move(text.value())});
  return done();
}

}  // namespace

ApplyResult apply_binary(FlagValue value, LowLevelArgs& args) {
  args.binary = switch_state(value) ? BinaryMode::SearchBinary : BinaryMode::Auto;
  return done();
}

ApplyResult apply_follow(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.follow); }

ApplyResult apply_glob(FlagValue value, LowLevelArgs& args) { return append_text(std::move(value), args.globs); }

ApplyResult apply_iglob(FlagValue value, LowLevelArgs& args) { return append_text(std::move(value), args.iglobs); }

ApplyResult apply_glob_case_insensitive(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.glob_case_insensitive); }

ApplyResult apply_hidden(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.hidden); }

ApplyResult apply_ignore_file(FlagValue value, LowLevelArgs& args) {
  args.ignore_file.push_back(value_of(std::move(value)));
  return done();
}

ApplyResult apply_ignore_file_case_insensitive(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.ignore_file_case_insensitive); }

ApplyResult apply_max_depth(FlagValue value, LowLevelArgs& args) {
  return store_number(std::move(value), args.max_depth, false);
}

ApplyResult apply_max_filesize(FlagValue value, LowLevelArgs& args) {
  return store_size(std::move(value), args.max_filesize);
}

ApplyResult apply_no_ignore(FlagValue value, LowLevelArgs& args) {
  set_ignore_switches(args, switch_state(value));
  return done();
}

ApplyResult apply_no_ignore_dot(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_dot); }

ApplyResult apply_no_ignore_exclude(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_exclude); }

ApplyResult apply_no_ignore_files(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_files); }

ApplyResult apply_no_ignore_global(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_global); }

ApplyResult apply_no_ignore_parent(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_parent); }

ApplyResult apply_no_ignore_vcs(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_vcs); }

ApplyResult apply_no_require_git(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_require_git); }

ApplyResult apply_one_file_system(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.one_file_system); }

ApplyResult apply_type(FlagValue value, LowLevelArgs& args) {
  return append_type_change(std::move(value), TypeChange::Kind::Select, args);
}

ApplyResult apply_type_not(FlagValue value, LowLevelArgs& args) {
  return append_type_change(std::move(value), TypeChange::Kind::Negate, args);
}

ApplyResult apply_type_add(FlagValue value, LowLevelArgs& args) {
  return append_type_change(std::move(value), TypeChange::Kind::Add, args);
}

ApplyResult apply_type_clear(FlagValue value, LowLevelArgs& args) {
  return append_type_change(std::move(value), TypeChange::Kind::Clear, args);
}

// Each step writes its own fields whatever they held, and leaves the other
// steps' fields alone, so later flags can undo any of them. A fourth
// occurrence fails and changes nothing.
ApplyResult apply_unrestricted(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--unrestricted has no negation");
  if (args.unrestricted >= 3) return make_err(platform::Error("flag can only be repeated up to 3 times"));
  ++args.unrestricted;
  switch (args.unrestricted) {
    case 1: set_ignore_switches(args, true); break;
    case 2: args.hidden = true; break;
    case 3: args.binary = BinaryMode::SearchBinary; break;
    default: break;
  }
  return done();
}

}  // namespace zk::core::flags::handlers
