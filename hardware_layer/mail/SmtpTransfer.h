// One message sent by SMTP through libcurl, in fenrowe-mail (mail/SmtpRequest.h).
#pragma once

#include <string>

#include "mail/SmtpRequest.h"

namespace fenrowe {

// False with `error` set when the message was not sent, the server's or libcurl's reason in it.
bool SendBySmtp(const SmtpRequest& request, std::string& error);

}  // namespace fenrowe
