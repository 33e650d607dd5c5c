// One element of the UI item list or the message list, as read before its text is looked up.
#pragma once

#include <string>
#include <vector>

struct CfgXmlItem {
  int code = 0;  // message list only
  int show = 1;
  int enable = 1;   // UI item list only
  std::string key;  // the language-file key, in the ANSI code page; "" for an element without text
};

// The UI item list: every child element of the root, with its "show" and "enable" attributes
// when they start with an integer. 0, -50 (not opened or parsed) or -51 (no root).
int LoadUIItemXml(const char* path, std::vector<CfgXmlItem>& items);

// The message list: every child element of the root with at least two attributes (code, shown
// flag, by position), at most maxItems of them. 0, -50 or -51.
int LoadErrorInfoXml(const char* path, std::size_t maxItems, std::vector<CfgXmlItem>& items);
