/*
 * Parses one mailbox from text: a bare address, or an address in angle brackets after an optional
 * display name, plain or quoted. Parse checks the whole text for control characters, unquotes a
 * quoted name, and passes the address to IsAddress. HeaderText writes the parts back out, quoting
 * or encoding the name.
 */
#include "mail/MailAddress.h"

#include <algorithm>

#include "mail/HeaderText.h"

namespace fenrowe {

namespace {
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name between double quotes, its \-escapes undone; empty when the quotes do not close.
std::optional<std::string> Unquoted(const std::string& quoted) {
  std::string name;
  // Index 0 is the opening quote, and a closing quote must be the last character: "A \"B\"" gives
  // A "B".
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] == '"') {
      if (i + 1 != quoted.size()) return std::nullopt;
      return name;
    }
    if (quoted[i] == '\\' && ++i == quoted.size()) return std::nullopt;
    name += quoted[i];
  }
  return std::nullopt;
}
}  // namespace

bool MailAddress::IsAddress(const std::string& address) {
  // The last '@' splits the local part from the domain, and it may be neither the first nor the
  // last character.
  const auto at = address.rfind('@');
  return at != std::string::npos && at > 0 && at + 1 < address.size() && address[0] != '-' &&
         header_text::IsSafe(address) && address.find_first_of("<>()[]\\,;:\" \t") == std::string::npos;
}

std::optional<MailAddress> MailAddress::Parse(const std::string& text) {
  const std::string mailbox = Trimmed(text);
  if (!header_text::IsSafe(mailbox)) return std::nullopt;
  if (mailbox.empty() || mailbox.back() != '>') {
    if (!IsAddress(mailbox)) return std::nullopt;
    return MailAddress(std::string(), mailbox);
  }
  const auto open = mailbox.rfind('<');
  if (open == std::string::npos) return std::nullopt;
  const std::string address = mailbox.substr(open + 1, mailbox.size() - open - 2);
  std::string name = Trimmed(mailbox.substr(0, open));
  if (!name.empty() && name.front() == '"') {
    const auto unquoted = Unquoted(name);
    if (!unquoted) return std::nullopt;
    name = *unquoted;
  } else if (name.find_first_of("<>\"") != std::string::npos) {
    return std::nullopt;
  }
  if (!IsAddress(address)) return std::nullopt;
  return MailAddress(name, address);
}

// Parse creates only addresses that hold an '@', so rfind always finds one.
std::string MailAddress::Domain() const { return m_address.substr(m_address.rfind('@') + 1); }

std::string MailAddress::HeaderText() const {
  if (m_name.empty()) return "<" + m_address + ">";
  const bool ascii = std::all_of(m_name.begin(), m_name.end(), [](char c) { return (c & 0x80) == 0; });
  if (!ascii) return header_text::EncodedWords(m_name) + " <" + m_address + ">";
  std::string quoted = "\"";
  for (const char c : m_name) {
    // Quotes and backslashes are escaped, the same \-escapes that Unquoted undoes.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + m_address + ">";
}

}  // namespace fenrowe
