#include "XmlNesting.h"

#include <algorithm>

namespace xml_nesting {
namespace {

// The end of the tag or declaration whose name starts at from: the next '>' outside quotes.
std::size_t TagEnd(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\'') {
      i = text.find(text[i], i + 1);
      if (i == std::string_view::npos) break;
    } else if (text[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool NestsDeeperThan(std::string_view text, int limit) {
  text = text.substr(0, text.find('\0'));  // TinyXML stops there
  int depth = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    std::string_view rest = text.substr(at);
    std::size_t end;
    if (rest.starts_with("<!--")) {
      end = text.find("-->", at + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      end = text.find("]]>", at + 9);
    } else if (rest.starts_with("<!")) {
      end = text.find('>', at + 2);
    } else if (rest.starts_with("<?")) {
      end = TagEnd(text, at + 2);
    } else if (rest.starts_with("</")) {
      depth = std::max(depth - 1, 0);
      end = text.find('>', at + 2);
    } else {
      end = TagEnd(text, at + 1);
      if ((end == std::string_view::npos || text[end - 1] != '/') && ++depth > limit) return true;
    }
    if (end == std::string_view::npos) break;
    at = end;
  }
  return false;
}

}  // namespace xml_nesting
