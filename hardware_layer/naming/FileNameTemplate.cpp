/*
 * Turns a template into one safe file name. Build copies the text, replacing each <tag> through
 * Tag, which reports whether a counter was used. Only then is the serial advanced, once per name.
 * MakeSafe then replaces unsafe bytes, cuts the length, and avoids the names "", "." and "..".
 */
#include "naming/FileNameTemplate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fenrowe {

namespace {
std::string Digits(int value, int width) {
  char text[24];
  // %0*d pads to `width` digits but never cuts, so Digits(1234, 2) gives "1234".
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Cuts at a character boundary so that no UTF-8 sequence is split.
std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}
}  // namespace

std::string FileNameTemplate::Tag(const std::string& tag, const std::tm& now, int serial, bool& counted) {
  // A counter of 1 to 6 "#" marks shows the serial with that many digits at least.
  if (tag.size() >= 1 && tag.size() <= 6 && tag.find_first_not_of('#') == std::string::npos) {
    counted = true;
    return Digits(serial, static_cast<int>(tag.size()));
  }
  std::string lower = tag;
  // Date tags ignore case: "YYYY" works like "yyyy". "mm" is the month and "nn" the minute.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const int year = now.tm_year + 1900;
  if (lower == "yyyy") return Digits(year, 4);
  if (lower == "mm") return Digits(now.tm_mon + 1, 2);
  if (lower == "dd") return Digits(now.tm_mday, 2);
  if (lower == "hh") return Digits(now.tm_hour, 2);
  if (lower == "nn") return Digits(now.tm_min, 2);
  if (lower == "ss") return Digits(now.tm_sec, 2);
  if (lower == "now") {
    return Digits(year, 4) + Digits(now.tm_mon + 1, 2) + Digits(now.tm_mday, 2) + Digits(now.tm_hour, 2) +
           Digits(now.tm_min, 2) + Digits(now.tm_sec, 2);
  }
  // An unknown tag is kept, brackets included.
  return "<" + tag + ">";
}

std::string FileNameTemplate::Build(const std::string& templ, int* serial, bool preview, const std::tm& now) {
  int number = serial ? *serial : 0;
  // A serial outside 0 to kSerialLimit is shown as 0.
  if (number < 0 || number > kSerialLimit) number = 0;
  bool counted = false;
  std::string name;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    // A '<' with no later '>' is copied as it is. In "<a<b>", the tag becomes "a<b", which is
    // unknown and so kept.
    const auto close = templ[i] == '<' ? templ.find('>', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      name += templ[i];
      continue;
    }
    name += Tag(templ.substr(i + 1, close - i - 1), now, number, counted);
    i = close;
  }
  // Several counters in one template advance the serial only once; 999999 wraps to 0.
  if (counted && serial && !preview) *serial = number >= kSerialLimit ? 0 : number + 1;
  return MakeSafe(name);
}

std::string FileNameTemplate::MakeSafe(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Each unsafe byte becomes '_'. Bytes of 0x80 and above are kept, so UTF-8 passes through.
    const bool unsafe = byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ';';
    safe += unsafe ? '_' : c;
  }
  safe = CutUtf8(safe, kMaxNameBytes);
  // "" becomes "_", "." becomes "_." and ".." becomes "_..".
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return safe;
}

}  // namespace fenrowe
