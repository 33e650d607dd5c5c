// A file that replaces its target only once all of it is on the disk. It is written under a new
// name beside the target (open for reading too, as libraries that go back over what they wrote
// need) and renamed over it after every write, the flush, fsync and close
// succeeded: a full disk, a folder without a free inode or a crash leave the old file (or
// nothing) at the target, never a part of the new one. Nothing is ever written in place, and a
// symlink at the target is replaced, never written through. One object, one thread.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

class ReplacingFile {
 public:
  // What Commit does with a file that is at the target by then (a symlink counts as a file).
  enum class Existing { kReplace, kKeep };

  // What ends the temporary name of every output: no file manager and no "*.pdf" pattern takes
  // such a file for a finished document.
  static constexpr const char* kTemporarySuffix = ".part";

  // suffix ends the temporary name: target + "." + the writer's stamp (WriterStamp.h) + "-" +
  // six random digits + suffix. A target that is itself a temporary name with kTemporarySuffix
  // (one that a caller reserved for a library to write) is written in place: one output, one
  // temporary name, and Commit leaves the moving to that caller. With kKeep a target that
  // exists at Commit stays and the commit fails with EEXIST.
  explicit ReplacingFile(std::string target, std::string suffix = {}, Existing existing = Existing::kReplace);
  // Removes the temporary file unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file with the permissions of a regular file of the user's own at the
  // target (set-id bits dropped), else newMode less the umask: a link or another user's file
  // there lends it nothing. False when no file can be made beside the target (Error() tells why).
  bool Open(mode_t newMode);
  // The stream to write to, owned by this object; null before Open. Never close it.
  std::FILE* Stream() const { return m_file; }
  // Checks the stream for errors, flushes it, fsyncs, closes and renames the file over the
  // target. False when any step failed: the temporary file is then gone, the target untouched.
  bool Commit();
  // The errno of the step that failed, 0 when none did.
  int Error() const { return m_error; }
  const std::string& TemporaryPath() const { return m_strTemporary; }
  // The descriptor under Stream(), for a library that writes to a descriptor of its own: give
  // it a dup and close that before Commit. -1 before Open.
  int Descriptor() const;

  // Closes the stream unchecked and hands the temporary file over to the caller, who writes it
  // by its name and moves it into place with MoveIntoPlace (or removes it); "" before Open.
  std::string Detach();
  // Fsyncs temporary (a file written completely, perhaps by another library) and renames it to
  // target as Commit does (a temporary name written in place is only synced); 0 or the errno.
  static int MoveIntoPlace(const std::string& temporary, const std::string& target, Existing existing);
  // Moves the complete file from to target as MoveIntoPlace does; across file systems it is
  // copied in under a temporary name beside target (suffix ".part") and committed, then from
  // goes. 0 or the errno; on failure from stays and target is untouched.
  static int MoveAcross(const std::string& from, const std::string& target, Existing existing);

  // Whether name (no folder) is a temporary name of this class with suffix: anything, ".", a
  // stamp and "-" (none in names of older versions), six digits, suffix.
  static bool IsTemporaryName(const std::string& name, const std::string& suffix);
  // Whether the last component of path is a temporary name with kTemporarySuffix.
  static bool IsTemporaryPath(const std::string& path);
  // The target's name of the temporary name (no folder) with suffix; "" when it is none.
  static std::string TargetName(const std::string& name, const std::string& suffix);
  // Removes the regular files of the user's own in folder whose names are temporary names with
  // suffix of a target whose name ends with one of targetEndings (any, when empty), left by a process that
  // ended before its commit: one whose stamp names a process that no longer runs (a file of an
  // older version, without a stamp, once it has not changed for a day). What a running program
  // writes, other users' files, symlinks, folders and every other name stay. Returns how many were removed.
  static int RemoveLeftovers(const std::string& folder, const std::string& suffix,
                             const std::vector<std::string>& targetEndings = {});

 private:
  void Discard();
  bool Fail();

  std::string m_strTarget;
  std::string m_strSuffix;
  Existing m_existing;
  std::string m_strTemporary;
  std::FILE* m_file = nullptr;
  int m_error = 0;
};
