// Sends page files by e-mail: through the SMTP server of the settings (libcurl), or, without
// one, by handing the files to the desktop's mail composer. The SMTP password is read from a
// file that only the user can read; it is never logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "config/LayerConfig.h"
#include "mail/MailAddress.h"

namespace fenrowe {

class Mailer {
 public:
  explicit Mailer(MailSettings settings) : m_settings(std::move(settings)) {}

  // 0 when sent or handed on; a negative code otherwise, with `error` set.
  int Send(const std::string& address, const std::vector<std::string>& files, std::string& error) const;

 private:
  // `to` is empty when neither the program nor the settings name a recipient.
  int SendSmtp(const std::optional<MailAddress>& to, const std::vector<std::string>& files, std::string& error) const;
  int HandToComposer(const std::optional<MailAddress>& to, const std::vector<std::string>& files,
                     std::string& error) const;
  // One SMTP transfer of the message on a handle that the caller cleans up.
  int Transfer(CURL* curl, const MailAddress& from, const MailAddress& to, const std::string& password,
               const std::vector<std::string>& files, std::string& error) const;
  bool ReadPassword(std::string& password, std::string& error) const;

  MailSettings m_settings;
};

}  // namespace fenrowe
