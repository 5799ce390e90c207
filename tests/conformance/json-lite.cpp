// Recursive-descent JSON reader; see json-lite.h for what it accepts.
#include "conformance/json-lite.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kolvex::test::json {

namespace {

const char *kindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNull: return "null";
    case Value::Kind::kBoolean: return "a boolean";
    case Value::Kind::kNumber: return "a number";
    case Value::Kind::kString: return "a string";
    case Value::Kind::kArray: return "an array";
    case Value::Kind::kObject: return "an object";
  }
  // Reached only by a kind outside the enumeration, since each named kind returns from the switch.
  return "?";
}

[[noreturn]] void wrongKind(Value::Kind want, Value::Kind got) {
  throw std::runtime_error(std::string("JSON: expected ") + kindName(want) + ", found " +
                           kindName(got));
}

// Reads one text from front to back with a single cursor, pos_. Each reading method starts at the
// cursor and leaves it just past what it consumed, so value(), object() and array() can call one
// another without passing positions. An error throws out of the whole descent, so no half-built
// value reaches the caller.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Value document() {
    Value v = value();
    skipSpace();
    // Without this check a valid prefix would pass: "1 2" would read as 1.
    if (pos_ != text_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string &what) const {
    throw std::runtime_error("JSON at byte " + std::to_string(pos_) + ": " + what);
  }

  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  // The end of the text reads as '\0', which no grammar rule accepts, so callers can test the next
  // character without a bounds check of their own.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  void literal(std::string_view word) {
    // substr clips at the end of the text, so a cut-off "tru" compares unequal instead of reading
    // past it.
    if (text_.substr(pos_, word.size()) != word) fail("unknown word");
    pos_ += word.size();
  }

  Value value() {
    skipSpace();
    switch (peek()) {
      case '{': return object();
      case '[': return array();
      case '"': return Value::string(string());
      case 't': literal("true"); return Value::boolean(true);
      case 'f': literal("false"); return Value::boolean(false);
      case 'n': literal("null"); return Value();
      // Anything unrecognised, the end of the text included, lands in number(), which reports
      // "expected a value". In "[1,]" the ']' at byte 3 comes here after the comma.
      default: return number();
    }
  }

  Value object() {
    expect('{');
    std::vector<Value::Member> members;
    skipSpace();
    // The empty object is handled before the loop because the loop requires a key each time round;
    // that is also what refuses a comma before '}'.
    if (peek() == '}') {
      ++pos_;
      return Value::object(std::move(members));
    }
    for (;;) {
      skipSpace();
      std::string key = string();
      skipSpace();
      expect(':');
      // Repeated keys are all kept, in order; find() decides which one counts.
      members.push_back({std::move(key), value()});
      skipSpace();
      if (peek() == '}') {
        ++pos_;
        return Value::object(std::move(members));
      }
      expect(',');
    }
  }

  Value array() {
    expect('[');
    std::vector<Value> items;
    skipSpace();
    if (peek() == ']') {
      ++pos_;
      return Value::array(std::move(items));
    }
    for (;;) {
      items.push_back(value());
      skipSpace();
      if (peek() == ']') {
        ++pos_;
        return Value::array(std::move(items));
      }
      expect(',');
    }
  }

  unsigned hexDigit() {
    char c = peek();
    ++pos_;
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    // Step back so that the reported offset is that of the bad character, not the one after it.
    --pos_;
    fail("expected a hexadecimal digit");
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      // Tested on the position rather than through peek(), so a raw zero byte is reported as a
      // control character and not as the end of the text.
      if (pos_ >= text_.size()) fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return out;
      // Where char is signed, a byte such as 0xE9 is negative and would be taken for a control
      // character without the cast.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (static_cast<unsigned char>(c) > 0x7F) fail("byte above 0x7F in a string; write \\u00XX");
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) code = code * 16 + hexDigit();
          if (code > 0xFF) fail("\\u escape beyond Latin-1");
          out += static_cast<char>(code);
          break;
        }
        default: --pos_; fail("unknown escape");
      }
    }
  }

  // JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  Value number() {
    const std::size_t start = pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (peek() >= '0' && peek() <= '9') ++pos_;
      if (pos_ == from) fail("expected a digit");
    };
    if (peek() == '-') ++pos_;
    // A leading zero ends the integer part. In "01" the 1 stays unread, and the caller refuses it
    // as text after the value or as a missing comma or bracket.
    if (peek() == '0') {
      ++pos_;
    } else {
      if (peek() < '1' || peek() > '9') fail("expected a value");
      digits();
    }
    if (peek() == '.') {
      ++pos_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
    // strtod needs a terminating zero, which a string_view doesn't promise, so the checked
    // characters are copied first.
    const std::string literalText(text_.substr(start, pos_ - start));
    return Value::number(std::strtod(literalText.c_str(), nullptr));
  }

  // A view, not a copy: the text must outlive the parser.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Like the other factories, sets the kind and the one field that goes with it. The remaining
// fields keep their defaults, which the accessors' kind checks keep from being read as data.
Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::kBoolean;
  v.boolean_ = b;
  return v;
}

Value Value::number(double x) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.number_ = x;
  return v;
}

Value Value::string(std::string text) {
  Value v;
  v.kind_ = Kind::kString;
  v.string_ = std::move(text);
  return v;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::kArray;
  v.items_ = std::move(items);
  return v;
}

Value Value::object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::kObject;
  v.members_ = std::move(members);
  return v;
}

bool Value::asBoolean() const {
  if (kind_ != Kind::kBoolean) wrongKind(Kind::kBoolean, kind_);
  return boolean_;
}

double Value::asNumber() const {
  if (kind_ != Kind::kNumber) wrongKind(Kind::kNumber, kind_);
  return number_;
}

long long Value::asInteger() const {
  double x = asNumber();
  // Whole doubles up to 9.0e15 lie below 2^53, so each is exact and fits a long long. The bound
  // also refuses infinity, which equals its own floor and is what strtod gives for 1e999.
  if (x != std::floor(x) || std::fabs(x) > 9.0e15)
    throw std::runtime_error("JSON: expected a whole number, found " + std::to_string(x));
  return static_cast<long long>(x);
}

const std::string &Value::asString() const {
  if (kind_ != Kind::kString) wrongKind(Kind::kString, kind_);
  return string_;
}

const std::vector<Value> &Value::asArray() const {
  if (kind_ != Kind::kArray) wrongKind(Kind::kArray, kind_);
  return items_;
}

const std::vector<Value::Member> &Value::asObject() const {
  if (kind_ != Kind::kObject) wrongKind(Kind::kObject, kind_);
  return members_;
}

// A member whose value is null still gives a non-null pointer, so callers can tell {"a":null} from
// {}. The pointer refers into this value's own members and is good only while they stay unchanged.
const Value *Value::find(std::string_view key) const {
  if (kind_ != Kind::kObject) return nullptr;
  // The last of repeated keys wins, as with Python's json module.
  const Value *found = nullptr;
  for (const Member &m : members_)
    if (m.key == key) found = &m.value;
  return found;
}

Value parse(std::string_view text) { return Parser(text).document(); }

}  // namespace kolvex::test::json
