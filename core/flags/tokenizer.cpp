/*
 * Turns an argument list into a stream of short flags, long flags and plain values, and hands out
 * flag values on request. The caller takes a token from next() and, if that flag needs a value,
 * calls value() before the following next(). Shared state links the two: pending_ holds text
 * attached with "=", cluster_ and cluster_pos_ mark the unread part of an argument such as "-uuu",
 * and next_arg_ is the first untouched argument. Text left in pending_ makes the following next()
 * fail. Arguments are raw bytes and need not be valid UTF-8.
 */
#include "core/flags/tokenizer.h"

#include <cstdio>

#include "regex/syntax/utf8/utf8.h"

namespace zk::core::flags {

using platform::make_err;

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void append_char(char32_t c, std::string& out) {
  std::uint8_t buffer[4];
  const std::size_t len = regex::syntax::utf8::encode_utf8(c, buffer);
  out.append(reinterpret_cast<const char*>(buffer), len);
}

// The text of `bytes`, each byte that does not start a valid character
// replaced by U+FFFD.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    auto decoded = regex::syntax::utf8::decode_utf8(bytes_of(bytes));
    if (decoded) {
      out.append(bytes.substr(0, decoded->len));
      bytes.remove_prefix(decoded->len);
    } else {
      append_char(0xFFFD, out);
      // Skipping a single byte lets decoding resume at the next valid character and guarantees
      // that the loop ends.
      bytes.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace

std::string quote_os_string(const OsString& value) {
  std::string out = "\"";
  std::string_view rest = value;
  while (!rest.empty()) {
    auto decoded = regex::syntax::utf8::decode_utf8(bytes_of(rest));
    char hex[16];
    if (!decoded) {
      // The inner cast keeps a byte above 0x7F from being sign-extended, so 0xFF prints as \xFF.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(rest.front())));
      out += hex;
      rest.remove_prefix(1);
      continue;
    }
    const char32_t c = decoded->value;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
          out += hex;
        } else {
          out.append(rest.substr(0, decoded->len));
        }
    }
    rest.remove_prefix(decoded->len);
  }
  out += '"';
  return out;
}

platform::Result<ArgToken, platform::Error> ArgTokenizer::next() {
  if (pending_) {
    std::string message = "unexpected argument for option '" + last_flag_ + "': " + quote_os_string(*pending_);
    pending_.reset();
    return make_err(platform::Error(std::move(message)));
  }
  ArgToken token;
  if (cluster_ != nullptr) {
    std::string_view rest = std::string_view(*cluster_).substr(cluster_pos_);
    auto decoded = regex::syntax::utf8::decode_utf8(bytes_of(rest));
    // An undecodable byte counts as a one-byte flag named U+FFFD, so the position still moves on.
    const std::size_t len = decoded ? decoded->len : 1;
    token.kind = ArgToken::Kind::Short;
    token.short_name = decoded ? decoded->value : 0xFFFD;
    cluster_pos_ += len;
    rest.remove_prefix(len);
    if (!rest.empty() && rest.front() == '=') {
      // "-A=5" leaves "5" for value() and ends the cluster.
      pending_ = OsString(rest.substr(1));
      cluster_ = nullptr;
    } else if (rest.empty()) {
      cluster_ = nullptr;
    }
    last_flag_ = "-";
    append_char(token.short_name, last_flag_);
    return token;
  }
  if (next_arg_ == args_.size()) return token;
  const OsString& arg = args_[next_arg_++];
  // An empty argument and a lone "-" are values, not flags.
  if (only_values_ || arg.size() < 2 || arg.front() != '-') {
    token.kind = ArgToken::Kind::Value;
    token.value = arg;
    return token;
  }
  if (arg[1] == '-') {
    if (arg.size() == 2) {
      // The "--" itself is dropped, and after it even "-x" is a value.
      only_values_ = true;
      return next();
    }
    std::string_view name = std::string_view(arg).substr(2);
    const std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      pending_ = OsString(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    token.kind = ArgToken::Kind::Long;
    token.long_name = lossy_text(name);
    last_flag_ = "--" + token.long_name;
    return token;
  }
  cluster_ = &arg;
  cluster_pos_ = 1;
  return next();
}

platform::Result<OsString, platform::Error> ArgTokenizer::value() {
  if (pending_) {
    OsString value = std::move(*pending_);
    pending_.reset();
    return value;
  }
  if (cluster_ != nullptr) {
    // For "-A5" this is "5"; ending the cluster keeps the rest from being read as flags.
    OsString value = cluster_->substr(cluster_pos_);
    cluster_ = nullptr;
    return value;
  }
  if (next_arg_ == args_.size()) {
    return make_err(platform::Error("missing argument for option '" + last_flag_ + "'"));
  }
  // Taken whole even if it starts with a dash: "-B -1" yields "-1".
  return args_[next_arg_++];
}

}  // namespace zk::core::flags
