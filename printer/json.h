// The JSON writer: a streaming writer in the compact or the indented layout,
// and the small JSON value (null, unsigned integers, strings, arrays and
// objects whose members keep their insertion order) that it can write.
//
// The writer sends its bytes straight to an output as it goes, without
// building a value first: strings are written as runs of their own bytes
// between the escapes, never copied. The compact layout has no whitespace;
// the indented one puts each member or element on its own line, indented
// two spaces per level, with ": " after keys. In strings '"' and '\' are
// escaped, 0x08 0x09 0x0A 0x0C 0x0D become \b \t \n \f \r, other bytes
// below 0x20 \u00xx (lower-case hex); every other byte, 0x7F and non-ASCII
// included, is written unchanged. The first error of the output stops the
// writer; it is kept and returned by `finish`. Writing a value uses an
// explicit stack, so nesting depth costs heap, not call depth; the first
// eight levels of open containers are held inline, so a shallow message is
// written without allocating. Values are built by the program (the
// statistics and the summary), never from input, so their depth is the
// program's own.
#pragma once

#include <bit>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fatal.h"
#include "platform/result.h"

namespace zk::printer {

enum class JsonLayout : std::uint8_t { Compact, Indented };

// A JSON value. Objects keep their members in insertion order.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Unsigned, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  // null.
  JsonValue() = default;
  static JsonValue null() { return JsonValue(); }
  static JsonValue unsigned_integer(std::uint64_t value);
  // A string of UTF-8 bytes.
  static JsonValue string(std::string text);
  static JsonValue array();
  static JsonValue object();

  Kind kind() const { return kind_; }
  std::uint64_t as_unsigned() const { return number_; }
  const std::string& as_string() const { return text_; }
  const std::vector<JsonValue>& elements() const { return elements_; }
  const std::vector<Member>& members() const { return members_; }

  // Appends an element to an array; returns it.
  JsonValue& push(JsonValue element);
  // Sets a member of an object: a new key goes last, a present one keeps its
  // place and takes the new value. Returns the member's value.
  JsonValue& insert(std::string key, JsonValue value);
  // The member named `key`, or null when absent (or not an object).
  const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  Kind kind_ = Kind::Null;
  std::uint64_t number_ = 0;
  std::string text_;
  std::vector<JsonValue> elements_;
  std::vector<Member> members_;
};

// A member key whose compact form is made once: `,"name":` (the form after
// another member) and `"name":`. The name must need no escape.
class JsonKey {
 public:
  explicit JsonKey(std::string_view name) : compact_(",\"" + std::string(name) + "\":") {
    for (const char c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
        platform::fatal_internal_error("JsonKey: a name that needs an escape");
      }
    }
  }

  std::string_view name() const { return std::string_view(compact_).substr(2, compact_.size() - 4); }
  std::string_view compact_first() const { return std::string_view(compact_).substr(1); }
  std::string_view compact_after_member() const { return compact_; }

 private:
  std::string compact_;
};

// A streaming writer over `Out`, which offers
// `Result<void, E> write_all(std::span<const std::uint8_t>)`. The caller
// writes one value: begin and end containers, keys inside objects, scalars.
// Misuse (a key outside an object, an unbalanced end) is a broken invariant.
template <typename Out>
class JsonWriter {
 public:
  using Error = std::remove_cvref_t<decltype(std::declval<Out&>().write_all(std::span<const std::uint8_t>()).error())>;

  JsonWriter(Out& out, JsonLayout layout) : out_(&out), layout_(layout) {}

  void begin_object() { open('{', true); }
  void end_object() { close('}', true); }
  void begin_array() { open('[', false); }
  void end_array() { close(']', false); }

  // A member's key; the member's value follows.
  void key(std::string_view name) {
    if (levels_.empty() || !levels_.back().is_object || expecting_value_) {
      platform::fatal_internal_error("JSON writer: key outside an object or after another key");
    }
    separate(levels_.back());
    write_string_bytes(name);
    write(layout_ == JsonLayout::Compact ? std::string_view(":") : std::string_view(": "));
    expecting_value_ = true;
  }

  // A key known in advance: in the compact layout its separator, quoted
  // name and colon go out as one piece.
  void key(const JsonKey& name) {
    if (layout_ != JsonLayout::Compact) return key(name.name());
    if (levels_.empty() || !levels_.back().is_object || expecting_value_) {
      platform::fatal_internal_error("JSON writer: key outside an object or after another key");
    }
    Level& level = levels_.back();
    write(level.has_members ? name.compact_after_member() : name.compact_first());
    level.has_members = true;
    expecting_value_ = true;
  }

  void string(std::string_view text) {
    before_value();
    write_string_bytes(text);
  }
  void unsigned_integer(std::uint64_t value) {
    before_value();
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void null() {
    before_value();
    write("null");
  }

  // Writes a whole value at the current position.
  void value(const JsonValue& root);

  // Success, or the first error of the output. Containers must be closed.
  platform::Result<void, Error> finish() {
    if (!levels_.empty()) platform::fatal_internal_error("JSON writer: finished with open containers");
    if (error_) return platform::make_err(std::move(*error_));
    return {};
  }

 private:
  struct Level {
    bool is_object;
    bool has_members;
  };

  // The open containers: the first levels inline, so writing a shallow
  // message allocates nothing; deeper ones on the heap.
  class LevelStack {
   public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    Level& back() { return size_ <= kInline ? inline_[size_ - 1] : deeper_.back(); }
    void push_back(Level level) {
      if (size_ < kInline) {
        inline_[size_] = level;
      } else {
        deeper_.push_back(level);
      }
      ++size_;
    }
    void pop_back() {
      if (size_ > kInline) deeper_.pop_back();
      --size_;
    }

   private:
    static constexpr std::size_t kInline = 8;
    Level inline_[kInline] = {};
    std::vector<Level> deeper_;
    std::size_t size_ = 0;
  };

  // Inlined: a message is written as a hundred small pieces, and a call for
  // each would cost more than copying it.
  [[gnu::always_inline]] void write(std::string_view bytes) {
    if (error_ || bytes.empty()) return;
    auto written = out_->write_all(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!written.ok()) error_.emplace(std::move(written).error());
  }

  void newline_and_indent() {
    static constexpr std::string_view kSpaces = "                                                                ";
    write("\n");
    std::size_t indent = 2 * levels_.size();
    while (indent > 0) {
      const std::size_t piece = indent < kSpaces.size() ? indent : kSpaces.size();
      write(kSpaces.substr(0, piece));
      indent -= piece;
    }
  }

  // The separator and indentation before a member or an element.
  void separate(Level& level) {
    if (level.has_members) write(",");
    if (layout_ == JsonLayout::Indented) newline_and_indent();
    level.has_members = true;
  }

  void before_value() {
    if (expecting_value_) {
      expecting_value_ = false;
      return;
    }
    if (levels_.empty()) return;
    if (levels_.back().is_object) platform::fatal_internal_error("JSON writer: object member without a key");
    separate(levels_.back());
  }

  void open(char bracket, bool is_object) {
    before_value();
    const char text[1] = {bracket};
    write(std::string_view(text, 1));
    levels_.push_back(Level{is_object, false});
  }

  void close(char bracket, bool is_object) {
    if (levels_.empty() || levels_.back().is_object != is_object || expecting_value_) {
      platform::fatal_internal_error("JSON writer: unbalanced end of a container");
    }
    const bool had_members = levels_.back().has_members;
    levels_.pop_back();
    if (had_members && layout_ == JsonLayout::Indented) newline_and_indent();
    const char text[1] = {bracket};
    write(std::string_view(text, 1));
  }

  // The offset of the first byte at or after `from` that needs an escape
  // (below 0x20, '"' or '\\'), or the size of `text`. Eight bytes are
  // tested at a time: most text needs no escape at all.
  static std::size_t next_escape(std::string_view text, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = from;
    while (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      // A high bit marks each byte below 0x20, equal to '"' or equal to
      // '\\'; the lowest marked byte is exact (borrows only run upwards).
      const std::uint64_t quote = word ^ (kOnes * '"');
      const std::uint64_t backslash = word ^ (kOnes * '\\');
      const std::uint64_t marks =
          (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
      if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks) / 8);
      i += 8;
    }
    for (; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x20 || byte == '"' || byte == '\\') return i;
    }
    return i;
  }

  void write_string_bytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    write("\"");
    std::size_t run_start = 0;
    for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, i + 1)) {
      const auto byte = static_cast<unsigned char>(text[i]);
      write(text.substr(run_start, i - run_start));
      run_start = i + 1;
      switch (byte) {
        case '"': write("\\\""); break;
        case '\\': write("\\\\"); break;
        case 0x08: write("\\b"); break;
        case 0x09: write("\\t"); break;
        case 0x0A: write("\\n"); break;
        case 0x0C: write("\\f"); break;
        case 0x0D: write("\\r"); break;
        default: {
          const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
          write(std::string_view(escape, 6));
        }
      }
    }
    write(text.substr(run_start));
    write("\"");
  }

  Out* out_;
  JsonLayout layout_;
  LevelStack levels_;
  bool expecting_value_ = false;
  std::optional<Error> error_;
};

template <typename Out>
void JsonWriter<Out>::value(const JsonValue& root) {
  // Each frame is a container being written and the index of its next child.
  struct Frame {
    const JsonValue* container;
    std::size_t next;
  };
  std::vector<Frame> stack;
  const JsonValue* current = &root;
  for (;;) {
    if (current != nullptr) {
      switch (current->kind()) {
        case JsonValue::Kind::Null: null(); break;
        case JsonValue::Kind::Unsigned: unsigned_integer(current->as_unsigned()); break;
        case JsonValue::Kind::String: string(current->as_string()); break;
        case JsonValue::Kind::Array:
          begin_array();
          stack.push_back(Frame{current, 0});
          break;
        case JsonValue::Kind::Object:
          begin_object();
          stack.push_back(Frame{current, 0});
          break;
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    if (top.container->kind() == JsonValue::Kind::Array) {
      if (top.next < top.container->elements().size()) {
        current = &top.container->elements()[top.next++];
        continue;
      }
      end_array();
    } else {
      if (top.next < top.container->members().size()) {
        const JsonValue::Member& member = top.container->members()[top.next++];
        key(member.first);
        current = &member.second;
        continue;
      }
      end_object();
    }
    stack.pop_back();
  }
}

// An output that appends to a string and never fails: for text built in
// memory, such as a message assembled before it is written whole.
struct JsonStringOutput {
  struct NoError {};
  std::string* text;
  platform::Result<void, NoError> write_all(std::span<const std::uint8_t> bytes) {
    text->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
};

// An output into a growable byte buffer that never fails, made for the
// many small pieces a JSON writer hands over (brackets, quotes, keys, runs
// between escapes): pieces up to 16 bytes are copied with fixed-size moves
// instead of a call to the C library, and the buffer keeps its memory from
// one use to the next.
class JsonByteBuffer {
 public:
  struct NoError {};

  [[gnu::always_inline]] platform::Result<void, NoError> write_all(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    if (bytes_.size() - size_ < n) grow(n);
    char* to = bytes_.data() + size_;
    const auto* from = reinterpret_cast<const char*>(bytes.data());
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
    size_ += n;
    return {};
  }

  // Forgets the bytes, keeping the memory.
  void clear() { size_ = 0; }
  std::string_view text() const { return std::string_view(bytes_.data(), size_); }

 private:
  void grow(std::size_t n) { bytes_.resize(2 * (size_ + n)); }

  // Sized to the capacity; only the first size_ bytes are written.
  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

// The text of `value` in `layout`.
std::string to_json_text(const JsonValue& value, JsonLayout layout);

}  // namespace zk::printer
