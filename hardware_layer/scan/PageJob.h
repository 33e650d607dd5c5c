// One page of a batch, prepared and written on a thread of its own so that several pages are
// in the works at once. The batch hands it a file name only after the page was analysed
// (so a blank page that is dropped takes no name); all state is guarded by the batch's mutex.
// What a page holds in memory beyond a few rows is taken from the batch's budget, in page order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "imaging/Raster.h"
#include "imaging/RowReader.h"
#include "scan/Feeder.h"
#include "scan/MemoryBudget.h"
#include "scan/ScanOptions.h"

namespace fenrowe {

// The paper of a sheet's front page, which its blank back takes on. Guarded by the batch's
// mutex; shared by the two pages, each of which may outlive the other.
struct FrontPaper {
  bool settled = false;          // the front was analysed or has failed
  bool known = false;            // it was analysed: the size below holds
  double width = 0, height = 0;  // inches
};

struct PageOrigin {
  enum class Kind { FeederPage, SamplePage, BlankBack, Frame } kind = Kind::FeederPage;
  FeederPage page;      // Kind::FeederPage
  int sampleIndex = 0;  // Kind::SamplePage
  // A front page whose back is blank publishes its paper here; the blank back waits for it.
  std::shared_ptr<FrontPaper> front;
  // Kind::Frame: a frame a device scanned, and where on the scanner its first pixel lies
  // (inches); the page is cut from it exactly.
  std::shared_ptr<Raster> frame;
  double frameX = 0, frameY = 0;
};

class PageJob {
 public:
  enum class State { Preparing, Analysed, Writing, Written, Skipped, Failed };
  // Why a page failed: it could not be read, or its file could not be written.
  enum class Failure { None, Unreadable, NotWritten };

  // `index` is the page's place in the batch (0, 1, ...), its turn at the budget; `analyse`
  // asks for IsBlank() to be known.
  PageJob(PageOrigin origin, const ScanOptions& options, std::mutex& mutex, std::condition_variable& changed,
          const std::atomic<bool>& stop, MemoryBudget& budget, int index, bool analyse);
  ~PageJob();
  PageJob(const PageJob&) = delete;
  PageJob& operator=(const PageJob&) = delete;

  void Start();
  // The following run with the batch's mutex held.
  State GetState() const { return m_state; }
  bool IsBlank() const { return m_blank; }
  void WriteTo(const std::string& path);
  void Skip();
  const std::string& Path() const { return m_path; }
  const std::string& Error() const { return m_error; }
  Failure GetFailure() const { return m_failure; }
  const PageOrigin& Origin() const { return m_origin; }
  int Percent() const { return m_percent.load(); }
  void Join();

 private:
  void Run();
  std::unique_ptr<RowReader> OpenSource(std::string& error);
  bool Prepare(std::unique_ptr<RowReader>& source, std::optional<class PageRenderer>& renderer);
  bool TakeMemory(const RowReader* source, const PageRenderer* renderer, std::string& error);
  void GiveMemory();
  bool Write(PageRenderer& renderer, std::unique_ptr<RowReader>& source, const std::string& path);
  bool Fail(Failure failure, const std::string& error);  // false
  // Takes on the front page's paper; false when the batch stops first.
  bool TakeFrontPaper();
  void PublishPaper(const PageRenderer* renderer);  // with m_mutex held
  void SetState(State state);

  PageOrigin m_origin;
  ScanOptions m_options;
  std::mutex& m_mutex;
  std::condition_variable& m_changed;
  const std::atomic<bool>& m_stop;
  MemoryBudget& m_budget;
  int m_index;
  bool m_analyse;
  std::size_t m_heldBytes = 0;
  State m_state = State::Preparing;
  bool m_blank = false;
  std::string m_path;
  std::string m_error;
  Failure m_failure = Failure::None;
  std::atomic<int> m_percent{0};
  std::thread m_thread;
};

}  // namespace fenrowe
