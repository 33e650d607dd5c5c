// The texts of mail headers, shared by the layer, which checks the addresses it is given, and
// fenrowe-mail, which writes the message.
#pragma once

#include <string>

namespace fenrowe::header_text {

// Header texts must not hold line breaks or other control characters.
bool IsSafe(const std::string& text);

// A header text as it stands when it is plain ASCII, else as RFC 2047 encoded words (UTF-8,
// base64), each short enough for a header line and holding whole characters.
std::string EncodedWords(const std::string& text);

}  // namespace fenrowe::header_text
