#pragma once
// A small, tolerant HTML tokenizer for signature HTML: whatever the input, it yields tokens and
// never fails; serialising writes well-formed tags with quoted, escaped attribute values.

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::signatures {

struct Attribute {
  std::string name;  // lower-cased
  std::string value;
};

struct Token {
  enum class Kind { Text, Start, End, Comment, Doctype };
  Kind kind = Kind::Text;
  std::string name;  // tag name, lower-cased (Start, End)
  std::vector<Attribute> attributes;
  bool selfClosing = false;
  std::string text;  // Text: raw text (entities kept); Comment: its content; Doctype: its content

  [[nodiscard]] const std::string* attribute(std::string_view name) const;
  void setAttribute(std::string_view name, std::string value);
  void removeAttribute(std::string_view name);
};

std::vector<Token> tokenize(std::string_view html);
std::string serialize(const std::vector<Token>& tokens);
// Named (the common ones) and numeric character references decoded.
std::string decodeEntities(std::string_view text);
bool isVoidElement(std::string_view name);

}  // namespace tarvel::signatures
