// What the hardware layer hands fenrowe-mail, the process that sends a message by SMTP: libcurl
// and its TLS stack are loaded only by that process, when mail is sent, never at the start of
// every program that loads the layer.
//
// The helper reads the request from its standard input until end of file: its fields in the
// order below, each ended by a NUL byte, then one field a file. It then writes nothing on
// success and exits 0, or writes why the message was not sent and exits non-zero. The password
// crosses only this private channel, never the command line or the environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fenrowe {

struct SmtpRequest {
  std::string url;
  std::string tls;      // "required", "try" or "none"
  std::string from;     // mailboxes as MailAddress::Parse takes them
  std::string to;
  std::string subject;  // one line
  std::string user;     // empty: no login
  std::string password;
  std::vector<std::string> files;

  std::string Encode() const;
  // Empty when the text is not a whole request.
  static std::optional<SmtpRequest> Decode(const std::string& text);
};

inline constexpr const char* kMailHelperName = "fenrowe-mail";

}  // namespace fenrowe
