/*
 * Encodes and decodes the request text sent to the mail helper: the seven fixed fields in a fixed
 * order, then each file, each ended by a NUL byte. Decode reverses this, and only accepts text
 * whose every field is terminated and which names at least one file.
 */
#include "mail/SmtpRequest.h"

namespace fenrowe {

namespace {
constexpr std::size_t kFixedFields = 7;
}

std::string SmtpRequest::Encode() const {
  std::string text;
  for (const std::string* field : {&url, &tls, &from, &to, &subject, &user, &password}) text += *field + '\0';
  for (const auto& file : files) text += file + '\0';
  return text;
}

std::optional<SmtpRequest> SmtpRequest::Decode(const std::string& text) {
  // A final NUL ensures that each find below meets a terminator, so `end` is never npos. Empty
  // text passes this check and fails on the count below.
  if (!text.empty() && text.back() != '\0') return std::nullopt;
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Seven fields or fewer means no file; for example, nine fields decode to two files.
  if (fields.size() <= kFixedFields) return std::nullopt;
  SmtpRequest request;
  std::string* fixed[] = {&request.url, &request.tls, &request.from, &request.to,
                          &request.subject, &request.user, &request.password};
  for (std::size_t i = 0; i < kFixedFields; ++i) *fixed[i] = std::move(fields[i]);
  request.files.assign(std::make_move_iterator(fields.begin() + kFixedFields), std::make_move_iterator(fields.end()));
  return request;
}

}  // namespace fenrowe
