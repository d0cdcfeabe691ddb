// The JSON value and the text of a value in either layout.
#include "printer/json.h"

namespace zk::printer {

JsonValue JsonValue::unsigned_integer(std::uint64_t value) {
  JsonValue result;
  result.kind_ = Kind::Unsigned;
  result.number_ = value;
  return result;
}

JsonValue JsonValue::string(std::string text) {
  JsonValue result;
  result.kind_ = Kind::String;
  result.text_ = std::move(text);
  return result;
}

JsonValue JsonValue::array() {
  JsonValue result;
  result.kind_ = Kind::Array;
  return result;
}

JsonValue JsonValue::object() {
  JsonValue result;
  result.kind_ = Kind::Object;
  return result;
}

// Returns the stored element, so a caller can go on filling a nested value in place.
JsonValue& JsonValue::push(JsonValue element) {
  if (kind_ != Kind::Array) platform::fatal_internal_error("JsonValue::push on a value that is no array");
  elements_.push_back(std::move(element));
  return elements_.back();
}

// A key that is already present keeps its position and gets the new value: inserting `a` as 3 into
// `a`: 1, `b`: 2 gives `a`: 3, `b`: 2. The scan is linear, so building an object takes quadratic
// time in its number of keys.
JsonValue& JsonValue::insert(std::string key, JsonValue value) {
  if (kind_ != Kind::Object) platform::fatal_internal_error("JsonValue::insert on a value that is no object");
  for (Member& member : members_) {
    if (member.first == key) {
      member.second = std::move(value);
      return member.second;
    }
  }
  members_.emplace_back(std::move(key), std::move(value));
  return members_.back().second;
}

// Does not check the kind: a value without members gives null, as an absent key does.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (const Member& member : members_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

std::string to_json_text(const JsonValue& value, JsonLayout layout) {
  std::string text;
  // Holds a pointer to `text`, which must therefore outlive the writer.
  JsonStringOutput out{&text};
  JsonWriter<JsonStringOutput> writer(out, layout);
  writer.value(value);
  (void)writer.finish();
  return text;
}

}  // namespace zk::printer
