#pragma once
// The Dutch phrases a search may be typed in, turned into query tokens: "mails van jan zonder
// bijlage" → "from:jan -has:attachment mails". The rules run in a fixed order, each at most once,
// each on its first match (whole words, any letter case).

#include <string>
#include <string_view>

namespace tarvel::search {

struct Translation {
  std::string query;  // the tokens in rule order, then the leftover text
  bool found = false;  // some rule matched
};

Translation translate(std::string_view text);

}  // namespace tarvel::search
