// The virtual scanner's paper feeder: a folder of page images, scanned in name order. A page
// leaves the feeder once it has been scanned. Loading copies the given images in, each file
// once: a PDF or multi-page TIFF stays one file whose name holds the range of its pages
// ("000007.p0-1999.pdf"), and a hidden note beside it (".000007.p0-1999.pdf.next") the first
// of them not yet scanned; the file goes when its last page has been scanned.
// Safe from any thread.
#pragma once

#include <mutex>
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
  // Every page waiting, in order; one listing of the folder.
  std::vector<FeederPage> Pages() const;
  std::size_t Count() const { return Pages().size(); }
  // Whether any page waits, without listing the whole folder.
  bool HasPages() const;
  // Still waiting: its file is there and its page was not scanned yet.
  bool Holds(const FeederPage& page) const;
  // Every file is checked before any is copied; false with `error` set leaves the feeder as it was.
  bool Load(const std::vector<std::string>& files, std::string& error);
  // Removes every page; returns how many were removed.
  int Empty();
  // Takes a scanned page out. The pages of one file go out in their order.
  void Remove(const FeederPage& page);

 private:
  int NextNumber() const;
  // Copies `from` to a new hidden file of the feeder, named in `hidden`.
  bool CopyIn(const std::string& from, std::string& hidden, std::string& error) const;
  bool PutInPlace(const std::string& hidden, const std::string& name, std::string& error) const;
  int FirstWaiting(const std::string& path, int first) const;

  std::string m_folder;
  mutable std::mutex m_mutex;
};

}  // namespace fenrowe
