// A file that replaces its target only once all of it is on the disk. It is written under a new
// name beside the target and renamed over it after every write, the flush, fsync and close
// succeeded: a full disk, a folder without a free inode or a crash leave the old file (or
// nothing) at the target, never a part of the new one. Nothing is ever written in place, and a
// symlink at the target is replaced, never written through. One object, one thread.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

class ReplacingFile {
 public:
  // suffix ends the temporary name: target + "." + six random digits + suffix.
  explicit ReplacingFile(std::string target, std::string suffix = {});
  // Removes the temporary file unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file with the mode of an existing target, else newMode less the
  // umask. False when no file can be made beside the target (Error() tells why).
  bool Open(mode_t newMode);
  // The stream to write to, owned by this object; null before Open. Never close it.
  std::FILE* Stream() const { return m_file; }
  // Checks the stream for errors, flushes it, fsyncs, closes and renames the file over the
  // target. False when any step failed: the temporary file is then gone, the target untouched.
  bool Commit();
  // The errno of the step that failed, 0 when none did.
  int Error() const { return m_error; }
  const std::string& TemporaryPath() const { return m_strTemporary; }

 private:
  void Discard();
  bool Fail();

  std::string m_strTarget;
  std::string m_strSuffix;
  std::string m_strTemporary;
  std::FILE* m_file = nullptr;
  int m_error = 0;
};
