// A small JSON reader for the conformance cases' meta.json: objects, arrays,
// strings with escapes, numbers, true, false and null. Tests only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvex::test::json {

class Value {
 public:
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  struct Member;

  Value() = default;
  static Value boolean(bool b);
  static Value number(double x);
  static Value string(std::string text);
  static Value array(std::vector<Value> items);
  static Value object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::kNull; }

  // Each accessor throws std::runtime_error naming the kind found when the
  // value is of another kind, so a malformed meta.json fails with a reason.
  bool asBoolean() const;
  double asNumber() const;
  long long asInteger() const;  // a number with no fraction: 48 -> 48, 4.5 throws
  const std::string &asString() const;
  const std::vector<Value> &asArray() const;
  const std::vector<Member> &asObject() const;

  // The member named `key` of an object; nullptr when there is none or when
  // this value is not an object ({"a":1}.find("b") == nullptr).
  const Value *find(std::string_view key) const;

 private:
  Kind kind_ = Kind::kNull;
  bool boolean_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;  // in the order written
};

struct Value::Member {
  std::string key;
  Value value;
};

// Parses one JSON text (surrounding white space allowed). Strings are bytes:
// \uXXXX escapes up to \u00FF become the one byte of that Latin-1 code, the
// way the case runner writes texts to the program; anything beyond, and raw
// bytes above 0x7F, are refused rather than guessed at.
// Throws std::runtime_error with the byte offset: parse("[1,]") fails at 3.
Value parse(std::string_view text);

}  // namespace kolvex::test::json
