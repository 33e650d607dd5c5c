// The virtual scanner's paper feeder: a folder of page images, scanned in name order. A page
// leaves the feeder (its file is removed) once it has been scanned. Loading copies the
// given images in; each page of a PDF or a multi-page TIFF becomes a sheet of its own.
// Safe from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fenrowe {

struct FeederPage {
  std::string path;
  int page = 0;  // the page of a PDF or multi-page TIFF file the entry stands for
};

class Feeder {
 public:
  explicit Feeder(std::string folder) : m_folder(std::move(folder)) {}

  const std::string& Folder() const { return m_folder; }
  std::vector<FeederPage> Pages() const;
  std::size_t Count() const { return Pages().size(); }
  // Every file is checked before any is copied; false with `error` set leaves the feeder as it was.
  bool Load(const std::vector<std::string>& files, std::string& error);
  // Removes every page; returns how many were removed.
  int Empty();
  void Remove(const FeederPage& page);

 private:
  int NextNumber() const;
  bool CopyInto(const std::string& from, const std::string& name, std::string& error) const;

  std::string m_folder;
  mutable std::mutex m_mutex;
};

}  // namespace fenrowe
