// A document being written: a uniquely named file beside the target
// ("target.<stamp>-NNNNNN.part"), synced and moved to the target only when the document is
// complete, so that a failed or cancelled conversion leaves nothing at the target
// path. A file that appeared at the target meanwhile is never replaced: the commit fails.
// Destroying an uncommitted OutputFile removes the partial file.
#pragma once

#include <optional>
#include <string>

class OutputFile {
 public:
  // Creates the partial file in the target's folder. A target that is itself a temporary name
  // (one the caller reserved and moves into place itself) is the partial file: it is written in
  // place and Commit only syncs it. Empty when the folder is missing or not writable.
  static std::optional<OutputFile> CreateBeside(const std::string& target);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  const std::string& PartialPath() const { return m_partial; }
  // Syncs the partial file and gives it the target's name unless that is taken; false (and the
  // partial file removed) on failure.
  bool Commit();

 private:
  OutputFile(std::string partial, std::string target);

  std::string m_partial;
  std::string m_target;
};
