/*
 * Moves an unreadable job file to the first unused ".damaged" name beside it and copies the
 * shipped default into its place. IsDamaged tells such a file from a missing one by whether
 * anything at all exists at the path.
 */
#include "JobFileRepair.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/ProgramLog.h"

namespace job_file_repair {
namespace {

bool IsFree(const std::string& path) {
  struct stat st {};
  // A name counts as free only when lstat reports ENOENT. Any other failure, such as no
  // permission, counts as taken, and lstat looks at a link itself rather than its target.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The first free name beside path; many damaged files in a row never overwrite each other.
std::string AsideName(const std::string& path) {
  std::string aside = path + ".damaged";
  // Tries "x.damaged", then "x.damaged.1" up to "x.damaged.999". When all are taken the last name
  // is returned still taken, and KeepAside's own IsFree check then refuses it.
  for (int n = 1; !IsFree(aside) && n < 1000; ++n) aside = path + ".damaged." + std::to_string(n);
  return aside;
}

}  // namespace

bool IsDamaged(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string KeepAside(const std::string& path, const std::string& defaults) {
  const std::string aside = AsideName(path);
  if (!IsFree(aside) || std::rename(path.c_str(), aside.c_str()) != 0) {
    LogLine(LOG_ERROR, "job file %s cannot be read and cannot be kept aside: %s", path.c_str(), std::strerror(errno));
    return {};
  }
  LogLine(LOG_ERROR, "job file %s cannot be read: kept as %s, the default job %s takes its place", path.c_str(),
          aside.c_str(), defaults.c_str());
  std::error_code error;
  // The error_code overload reports a failed copy instead of throwing.
  std::filesystem::copy_file(defaults, path, error);
  if (error) LogLine(LOG_ERROR, "job file %s not copied from %s: %s", path.c_str(), defaults.c_str(),
                     error.message().c_str());
  return aside;
}

}  // namespace job_file_repair
