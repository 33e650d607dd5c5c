/*
 * Keeps one private CUPS scheduler per process in a function-local static, built on the first call
 * inside a fresh temporary folder and torn down at process exit.
 */
#include "ProcessCups.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Server {
  Server() : folder(MakeFolder()), home(folder / "cups" / "home"), cups(std::make_unique<PrivateCups>(folder)) {}
  ~Server() {
    // Stops the scheduler before its folder is removed; the error_code overload lets a failed
    // removal pass without throwing.
    cups.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  static fs::path MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillon-cups-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("the private CUPS scheduler's folder cannot be made");
      std::abort();
    }
    return pattern;
  }

  fs::path folder;
  fs::path home;
  std::unique_ptr<PrivateCups> cups;
};

Server& TheServer() {
  static Server server;
  return server;
}

}  // namespace

PrivateCups& ProcessCups() { return *TheServer().cups; }

fs::path UserOptionsFile() { return TheServer().home / ".cups" / "lpoptions"; }
