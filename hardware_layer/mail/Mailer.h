// Sends page files by e-mail: through the SMTP server of the settings (by fenrowe-mail, see
// mail/SmtpRequest.h), or, without one, by handing the files to the desktop's mail composer.
// The SMTP password is read from a file that only the user can read; it is never logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/LayerConfig.h"
#include "mail/MailAddress.h"

namespace fenrowe {

class Mailer {
 public:
  explicit Mailer(MailSettings settings) : m_settings(std::move(settings)) {}

  // 0 when sent or handed on; a negative code otherwise, with `error` set.
  int Send(const std::string& address, const std::vector<std::string>& files, std::string& error) const;

 private:
  // `to` is the recipient's mailbox as given, empty when neither the program nor the settings name one.
  int SendSmtp(const std::string& to, const std::vector<std::string>& files, std::string& error) const;
  int HandToComposer(const std::optional<MailAddress>& to, const std::vector<std::string>& files,
                     std::string& error) const;
  // Hands the encoded request (mail/SmtpRequest.h) to a fenrowe-mail of its own and waits for it.
  static int RunMailHelper(const std::string& request, std::string& error);
  bool ReadPassword(std::string& password, std::string& error) const;

  MailSettings m_settings;
};

}  // namespace fenrowe
