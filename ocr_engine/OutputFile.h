// A document being written: a hidden, uniquely named file beside the target, renamed onto the
// target only when the document is complete, so that a failed or cancelled conversion leaves
// nothing at the target path. Destroying an uncommitted OutputFile removes the partial file.
#pragma once

#include <optional>
#include <string>

class OutputFile {
 public:
  // Creates the partial file in the target's folder; its name ends in "." + extension (some
  // writers add or require it). Empty when the folder is missing or not writable.
  static std::optional<OutputFile> CreateBeside(const std::string& target, const std::string& extension);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  const std::string& PartialPath() const { return m_partial; }
  // Moves the partial file onto the target; false (and the partial file removed) on failure.
  bool Commit();

 private:
  OutputFile(std::string partial, std::string target);

  std::string m_partial;
  std::string m_target;
};
