// One mailbox of a mail header, as the settings or the program name it: "user@example.org",
// "<user@example.org>" or "Display Name <user@example.org>" (the name may be in double
// quotes, with \" and \\ inside). One address only: no lists, groups or comments.
#pragma once

#include <optional>
#include <string>

namespace fenrowe {

class MailAddress {
 public:
  // Empty when the text is none of the forms above, or the address could be taken for an
  // option by the mail composer (a leading "-").
  static std::optional<MailAddress> Parse(const std::string& text);

  const std::string& Name() const { return m_name; }
  const std::string& Address() const { return m_address; }
  // The part after the "@".
  std::string Domain() const;
  // For a From or To header: "<address>" or "\"Name\" <address>"; a name that is not plain
  // ASCII is written as RFC 2047 encoded words.
  std::string HeaderText() const;

 private:
  MailAddress(std::string name, std::string address) : m_name(std::move(name)), m_address(std::move(address)) {}
  static bool IsAddress(const std::string& address);

  std::string m_name;
  std::string m_address;
};

}  // namespace fenrowe
