/*
 * Sends files by mail in one of two ways, chosen per call. Send checks that every file is a
 * regular file and takes the recipient from the argument or else the settings. With an SMTP URL in
 * the settings, SendSmtp checks the addresses and subject, reads the password, encodes an
 * SmtpRequest and hands it over a socket pair to a separately spawned helper, then wipes its
 * copies of the password. Without one, HandToComposer starts the settings' composer with the
 * subject, the files and the recipient as arguments. In both cases the call waits for the child to
 * exit.
 */
#include "mail/Mailer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/LayerPaths.h"
#include "mail/HeaderText.h"
#include "mail/SmtpRequest.h"
#include "support/LayerErrors.h"
#include "support/HelperSpawn.h"

extern char** environ;

namespace fenrowe {

namespace {
// A socket rather than a pipe: a helper that is gone must not end this process by SIGPIPE.
bool SendAll(int socket, const std::string& text) {
  // send may take only part of the text, so the loop resumes at `sent`; a zero return or any error
  // other than EINTR gives false.
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t now = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return false;
    sent += static_cast<std::size_t>(now);
  }
  return true;
}

// Reads until end of file or an error, and returns whatever arrived before either, so a helper's
// partial reason still reaches the caller.
std::string ReceiveAll(int socket) {
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
}  // namespace

int Mailer::Send(const std::string& address, const std::vector<std::string>& files, std::string& error) const {
  if (files.empty()) {
    error = "no file to send";
    return hld_error::kBadArgument;
  }
  for (const auto& file : files) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes; a missing file or a
    // directory stops the call at the first such name.
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      error = "not a file: " + file;
      return hld_error::kBadArgument;
    }
  }
  // An address given by the caller overrides the settings. When both are empty, toText stays empty
  // and is allowed: the composer then opens with no recipient, while SendSmtp rejects it.
  const std::string toText = address.empty() ? m_settings.to : address;
  const auto to = MailAddress::Parse(toText);
  if (!toText.empty() && !to) {
    error = "not a mail address: " + toText;
    return hld_error::kBadArgument;
  }
  // An empty smtpUrl selects the composer, which gets the parsed address; SMTP gets the text as
  // written, which SendSmtp parses again.
  return m_settings.smtpUrl.empty() ? HandToComposer(to, files, error) : SendSmtp(toText, files, error);
}

bool Mailer::ReadPassword(std::string& password, std::string& error) const {
  // With no password file, the password is left empty and this counts as success.
  if (m_settings.passwordFile.empty()) return true;
  // O_NOFOLLOW refuses a symbolic link as the final component, and the checks use fstat on the
  // open descriptor, so the file checked is the file read.
  const int fd = open(m_settings.passwordFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    if (fd >= 0) close(fd);
    error = "the password file must be the user's own regular file, readable by no one else";
    return false;
  }
  char buffer[1024];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  // One read of at most 1024 bytes; a failed read gives an empty password rather than an error.
  // Trailing CR and LF are then stripped.
  password.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::memset(buffer, 0, sizeof buffer);
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

int Mailer::SendSmtp(const std::string& to, const std::vector<std::string>& files, std::string& error) const {
  if (!MailAddress::Parse(to) || !MailAddress::Parse(m_settings.from) || !header_text::IsSafe(m_settings.subject)) {
    error = "SMTP needs a recipient, a From address and a one-line subject in the settings";
    return hld_error::kBadArgument;
  }
  // The password field starts empty and ReadPassword fills it.
  SmtpRequest request{m_settings.smtpUrl, m_settings.tls, m_settings.from, to, m_settings.subject,
                      m_settings.user, {}, files};
  if (!ReadPassword(request.password, error)) return hld_error::kMailFailed;
  std::string text = request.Encode();
  // The password is wiped as soon as it is encoded; `text`, which also holds it, is wiped once the
  // helper has returned.
  std::fill(request.password.begin(), request.password.end(), '\0');
  const int result = RunMailHelper(text, error);
  std::fill(text.begin(), text.end(), '\0');
  return result;
}

int Mailer::RunMailHelper(const std::string& request, std::string& error) {
  int channel[2];
  // A single socket carries both directions: the request goes out and the helper's answer comes
  // back on channel[0].
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    error = std::string("cannot start ") + kMailHelperName + ": " + std::strerror(errno);
    return hld_error::kMailFailed;
  }
  std::string path = layer_paths::LibraryFolder() + "/" + kMailHelperName;
  char* argv[] = {path.data(), nullptr};
  pid_t child = 0;
  // The lambda scopes HelperSpawn, so its spawn actions and attributes last only as long as the
  // posix_spawn call.
  const int spawned = [&] {
    HelperSpawn settings(channel[1], channel[1]);
    return posix_spawn(&child, path.c_str(), &settings.actions, &settings.attributes, argv, environ);
  }();
  // The parent's copy of the child's end must be closed, or ReceiveAll would never see end of file
  // while this process still held that end open.
  close(channel[1]);
  if (spawned != 0) {
    close(channel[0]);
    // posix_spawn returns the error number itself rather than setting errno.
    error = "cannot start " + path + ": " + std::strerror(spawned);
    return hld_error::kMailFailed;
  }
  // SHUT_WR gives the helper end of file, which ends its request.
  const bool handedOver = SendAll(channel[0], request) && shutdown(channel[0], SHUT_WR) == 0;
  // The answer is read before waiting, even when handing over failed, so the helper's reason is
  // kept.
  const std::string answer = ReceiveAll(channel[0]);
  close(channel[0]);
  const int status = WaitFor(child);
  // Success needs all three: the whole request sent, a normal exit, and status 0. A helper killed
  // by a signal fails.
  if (handedOver && WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  error = !answer.empty() ? answer : std::string(kMailHelperName) + " ended without sending the message";
  return hld_error::kMailFailed;
}

int Mailer::HandToComposer(const std::optional<MailAddress>& to, const std::vector<std::string>& files,
                           std::string& error) const {
  // One argument per file and no shell: a file name can never become a command.
  std::vector<std::string> arguments{m_settings.composer, "--utf8", "--subject", m_settings.subject};
  // The flag and the path go in as two separate arguments for each file.
  for (const auto& file : files) arguments.insert(arguments.end(), {"--attach", file});
  if (to) arguments.push_back(to->Address());
  std::vector<char*> argv;
  // The argv pointers point into `arguments`, which must not change until the spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawnp searches PATH for the composer. With no file actions, the child inherits every
  // descriptor not marked close-on-exec.
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    error = "cannot start " + m_settings.composer;
    return hld_error::kMailFailed;
  }
  const int status = WaitFor(child);
  // Exit status 0 means only that the composer took the message, not that the mail has gone out.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = m_settings.composer + " did not take the message";
    return hld_error::kMailFailed;
  }
  return 0;
}

}  // namespace fenrowe
