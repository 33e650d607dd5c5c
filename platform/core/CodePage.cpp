#include "CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>
#include <mutex>

namespace codepage {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kUtf8 = "UTF-8";
constexpr char16_t kReplacement = u'\uFFFD';

// The locale's character set, read without touching the process's global locale. The C locale
// has no real code page (it reports ASCII); data files are UTF-8, so it counts as UTF-8 here.
std::string LocaleCharset() {
  std::string charset = kUtf8;
  if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    charset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
  }
  if (charset.empty() || charset == "ANSI_X3.4-1968") charset = kUtf8;
  return charset;
}

// On Windows the code pages are a machine setting; here the environment may name them for a
// process (QUILLON_ANSI_CODEPAGE, QUILLON_OEM_CODEPAGE), which is how a test drives a library
// it loads with a private copy of this setting.
std::string InitialCodePage(const char* variable) {
  const char* named = std::getenv(variable);
  return named && *named ? std::string(named) : LocaleCharset();
}

struct Settings {
  std::mutex lock;
  std::string ansi = InitialCodePage("QUILLON_ANSI_CODEPAGE");
  std::string oem = InitialCodePage("QUILLON_OEM_CODEPAGE");
};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

bool IsUtf8(const std::string& name) {
  std::string folded;
  for (char c : name) {
    if (c != '-' && c != '_') folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return folded == "UTF8";
}

// Opening a conversion costs far more than most texts it converts, so opened descriptors are
// kept for the next conversion between the same two code pages. A descriptor is used by one
// thread at a time: each conversion takes one out of the pool and gives it back. The pool is an
// object of this module, not of each thread: a thread's object would be destroyed at that
// thread's exit, and the C run-time keeps a library loaded for as long as such destructors are
// pending, so the configuration library could never be unloaded.
class DescriptorPool {
 public:
  static DescriptorPool& Instance() {
    static DescriptorPool pool;
    return pool;
  }

  ~DescriptorPool() {
    for (auto& [names, cd] : idle_) ::iconv_close(cd);
  }

  // A descriptor in its initial state, or kInvalid when iconv knows no such conversion.
  iconv_t Take(const std::string& to, const std::string& from) {
    {
      std::lock_guard guard(lock_);
      if (auto it = idle_.find({to, from}); it != idle_.end()) {
        iconv_t cd = it->second;
        idle_.erase(it);
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
      }
    }
    return ::iconv_open(to.c_str(), from.c_str());
  }

  void Give(const std::string& to, const std::string& from, iconv_t cd) {
    if (cd == kInvalid) return;
    std::lock_guard guard(lock_);
    idle_.emplace(std::make_pair(to, from), cd);
  }

  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

 private:
  std::mutex lock_;
  std::multimap<std::pair<std::string, std::string>, iconv_t> idle_;
};

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : to_(to), from_(from), cd_(DescriptorPool::Instance().Take(to, from)) {}
  ~Converter() { DescriptorPool::Instance().Give(to_, from_, cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != DescriptorPool::kInvalid; }

  // Converts as much of [in, in + inLeft) as possible, appending to out. Returns 0 when all of
  // the input was used, else the errno that stopped it (EILSEQ or EINVAL).
  int Run(const char*& in, std::size_t& inLeft, std::string& out) {
    char chunk[1024];
    while (true) {
      char* dst = chunk;
      std::size_t dstLeft = sizeof chunk;
      char* src = const_cast<char*>(in);
      std::size_t rc = ::iconv(cd_, in ? &src : nullptr, &inLeft, &dst, &dstLeft);
      int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
      if (in) in = src;
      out.append(chunk, static_cast<std::size_t>(dst - chunk));
      if (error != E2BIG) return error;
    }
  }

  void Flush(std::string& out) {
    const char* none = nullptr;
    std::size_t zero = 0;
    Run(none, zero, out);
  }

 private:
  std::string to_;
  std::string from_;
  iconv_t cd_;
};

// Bytes in `from` to UTF-16; a byte that does not start a valid character becomes U+FFFD.
std::u16string Decode(const std::string& from, const std::string& text) {
  Converter conv(kUtf16, from);
  if (!conv.ok()) return {};
  std::string bytes;
  const std::string replacement(reinterpret_cast<const char*>(&kReplacement), sizeof kReplacement);
  const char* in = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    int error = conv.Run(in, left, bytes);
    if (error == 0) break;
    bytes += replacement;
    if (error == EINVAL) break;  // a character cut off at the end of the text
    ++in;
    --left;
  }
  conv.Flush(bytes);
  std::u16string result(bytes.size() / sizeof(char16_t), u'\0');
  std::copy_n(bytes.data(), result.size() * sizeof(char16_t), reinterpret_cast<char*>(result.data()));
  return result;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 to `to`; a character the target lacks (or a lone surrogate) becomes its default
// character.
std::string Encode(const std::string& to, const std::u16string& text) {
  Converter conv(to, kUtf16);
  if (!conv.ok()) return {};
  const std::string defaultChar = IsUtf8(to) ? "\xEF\xBF\xBD" : "?";
  std::string out;
  const char* begin = reinterpret_cast<const char*>(text.data());
  const char* in = begin;
  std::size_t left = text.size() * sizeof(char16_t);
  while (left > 0) {
    int error = conv.Run(in, left, out);
    if (error == 0) break;
    out += defaultChar;
    if (error == EINVAL) break;
    std::size_t unit = static_cast<std::size_t>(in - begin) / sizeof(char16_t);
    std::size_t skip = IsHighSurrogate(text[unit]) && unit + 1 < text.size() && IsLowSurrogate(text[unit + 1]) ? 2 : 1;
    in += skip * sizeof(char16_t);
    left -= skip * sizeof(char16_t);
  }
  conv.Flush(out);
  return out;
}

}  // namespace

std::string AnsiCodePage() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.ansi;
}

std::string OemCodePage() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.oem;
}

void SetAnsiCodePage(const std::string& name) {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  s.ansi = name;
}

void SetOemCodePage(const std::string& name) {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  s.oem = name;
}

std::u16string AnsiToUtf16(const std::string& text) { return Decode(AnsiCodePage(), text); }
std::string Utf16ToAnsi(const std::u16string& text) { return Encode(AnsiCodePage(), text); }
std::string Utf16ToOem(const std::u16string& text) { return Encode(OemCodePage(), text); }
std::u16string Utf8ToUtf16(const std::string& text) { return Decode(kUtf8, text); }
std::string Utf16ToUtf8(const std::u16string& text) { return Encode(kUtf8, text); }

}  // namespace codepage
