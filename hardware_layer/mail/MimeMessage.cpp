#include "mail/MimeMessage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace fenrowe {

namespace {
std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

std::string RandomHex() {
  std::random_device device;
  std::ostringstream text;
  text << std::hex << device() << device() << device() << device();
  return text.str();
}

std::string Boundary() { return "=_scan_" + RandomHex(); }

// UTF-8 continuation bytes: a chunk must not end before one.
bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool MimeMessage::IsHeaderSafe(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string MimeMessage::Base64Lines(const std::string& data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(data.size() * 4 / 3 + data.size() / 38 + 8);
  int column = 0;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t group = static_cast<unsigned char>(data[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
    if ((column += 4) == 76) out += "\r\n", column = 0;
  }
  if (column) out += "\r\n";
  return out;
}

std::string MimeMessage::ContentType(const std::string& path) {
  std::string extension = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.') + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "bmp") return "image/bmp";
  if (extension == "tif" || extension == "tiff") return "image/tiff";
  if (extension == "pdf") return "application/pdf";
  if (extension == "txt") return "text/plain";
  if (extension == "rtf") return "application/rtf";
  if (extension == "xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  return "application/octet-stream";
}

std::string MimeMessage::FileNameParameter(const std::string& name) {
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
  });
  if (plain) return "filename=\"" + name + "\"";
  // Other names go percent-encoded as UTF-8 (RFC 2231).
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded = "filename*=UTF-8''";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '.' || c == '-' || c == '_') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

std::string MimeMessage::EncodedWords(const std::string& text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return text;
  // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays under 75.
  constexpr std::size_t kChunkBytes = 45;
  std::string words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(start + kChunkBytes, text.size());
    while (end < text.size() && end > start + 1 && ContinuesCharacter(text[end])) --end;
    std::string encoded = Base64Lines(text.substr(start, end - start));
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '\r'), encoded.end());
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
    if (!words.empty()) words += ' ';
    words += "=?UTF-8?B?" + encoded + "?=";
    start = end;
  }
  return words;
}

std::string MimeMessage::MessageId(const MailAddress& from) {
  return "<" + RandomHex() + "." + std::to_string(std::time(nullptr)) + "@" + from.Domain() + ">";
}

bool MimeMessage::Build(const MailAddress& from, const MailAddress& to, const std::string& subject,
                        const std::vector<std::string>& files, std::string& message, std::string& error) {
  const std::string boundary = Boundary();
  std::ostringstream out;
  out << "From: " << from.HeaderText() << "\r\nTo: " << to.HeaderText() << "\r\nSubject: " << EncodedWords(subject)
      << "\r\nDate: " << DateHeader() << "\r\nMessage-ID: " << MessageId(from) << "\r\nMIME-Version: 1.0\r\n"
      << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n"
      << "--" << boundary << "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
      << files.size() << " scanned file(s) attached.\r\n";
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    if (!in) {
      error = "cannot read " + file;
      return false;
    }
    out << "--" << boundary << "\r\nContent-Type: " << ContentType(file)
        << "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
        << FileNameParameter(BaseName(file)) << "\r\n\r\n"
        << Base64Lines(data.str());
  }
  out << "--" << boundary << "--\r\n";
  message = out.str();
  return true;
}

}  // namespace fenrowe
