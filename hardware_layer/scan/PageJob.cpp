/*
 * Runs one page on its own thread. Prepare opens the source, builds the renderer, takes memory in
 * page order and runs any first pass. Run then publishes the paper size and blank flag, sets
 * Analysed and waits for the batch to call WriteTo or Skip. Write streams rendered rows into the
 * file. All state is shared with the batch under its mutex, except m_percent, which is atomic. A
 * blank back blocks in OpenSource until its front's FrontPaper is settled.
 */
#include "scan/PageJob.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "imaging/ImageReader.h"
#include "imaging/PageRenderer.h"
#include "imaging/Raster.h"
#include "imaging/RasterRowReader.h"
#include "scan/SamplePages.h"
#include "support/LayerLog.h"

namespace fenrowe {

namespace {
// Stop is checked and progress updated once per 32 rows. A 3300-row page gets 104 checks, at rows
// 0, 32, ..., 3296.
constexpr int kRowsBetweenChecks = 32;
constexpr double kBlankDpi = 10;
constexpr std::size_t kBytesPerMegabyte = 1u << 20;
}  // namespace

PageJob::PageJob(PageOrigin origin, const ScanOptions& options, std::mutex& mutex, std::condition_variable& changed,
                 const std::atomic<bool>& stop, MemoryBudget& budget, int index, bool analyse)
    : m_origin(std::move(origin)),
      m_options(options),
      m_mutex(mutex),
      m_changed(changed),
      m_stop(stop),
      m_budget(budget),
      m_index(index),
      m_analyse(analyse) {
  // A frame's pixels start at its own origin, so the rectangle is shifted into frame space. For
  // example, x1 = 2 with frameX = 1.5 becomes 0.5. Auto sizing is turned off because the page is
  // cut exactly.
  if (m_origin.kind == PageOrigin::Kind::Frame) {
    // The rectangle asked for, which the frame covers from its own origin on.
    m_options.autoSize = false;
    m_options.x1 -= m_origin.frameX, m_options.x2 -= m_origin.frameX;
    m_options.y1 -= m_origin.frameY, m_options.y2 -= m_origin.frameY;
  }
}

// Joining here keeps the thread from outliving the members it uses.
PageJob::~PageJob() { Join(); }

void PageJob::Start() { m_thread = std::thread(&PageJob::Run, this); }

void PageJob::Join() {
  if (m_thread.joinable()) m_thread.join();
}

// Runs with the batch mutex held, so it takes no lock; the notify wakes Run's wait after Analysed.
void PageJob::WriteTo(const std::string& path) {
  m_path = path;
  m_state = State::Writing;
  m_changed.notify_all();
}

void PageJob::Skip() {
  m_state = State::Skipped;
  m_changed.notify_all();
}

// Locks the mutex itself because it is called from the job thread.
void PageJob::SetState(State state) {
  std::lock_guard lock(m_mutex);
  m_state = state;
  m_changed.notify_all();
}

// Always returns false so callers can return it directly. An Unreadable failure while Preparing
// settles the paper as unknown, which releases a blank back waiting on it.
bool PageJob::Fail(Failure failure, const std::string& error) {
  std::lock_guard lock(m_mutex);
  m_error = error;
  m_failure = failure;
  if (failure == Failure::Unreadable && m_state == State::Preparing) PublishPaper(nullptr);
  return false;
}

// Feeder pages stream from their file at a resolution capped by kMaxPdfDpi. The other kinds build
// a whole raster and wrap it in a RasterRowReader. Returns null with error set.
std::unique_ptr<RowReader> PageJob::OpenSource(std::string& error) {
  std::optional<Raster> raster;
  switch (m_origin.kind) {
    case PageOrigin::Kind::FeederPage:
      return ImageReader::Open(m_origin.page.path, m_origin.page.page,
                               std::min(m_options.resolution, ImageReader::kMaxPdfDpi), error);
    case PageOrigin::Kind::SamplePage:
      raster = SamplePages::Render(m_origin.sampleIndex, m_options.resolution, error);
      break;
    case PageOrigin::Kind::Frame:
      // The frame is moved out on the first open, so a reopen from Write finds it empty and fails.
      if (!m_origin.frame) {
        error = "the frame was read already";
        break;
      }
      raster = std::move(*m_origin.frame);
      m_origin.frame.reset();
      break;
    case PageOrigin::Kind::BlankBack:
      // The back of a last sheet with nothing printed on it: white paper of the front's size.
      if (!TakeFrontPaper()) {
        error = "stopped";
        break;
      }
      raster.emplace();
      // The raster spans from 0 to x2 at 10 pixels per inch; for example, x2 = 8.5 gives 86
      // pixels.
      raster->Allocate(static_cast<int>(m_options.x2 * kBlankDpi) + 1, static_cast<int>(m_options.y2 * kBlankDpi) + 1,
                       255);
      raster->dpiX = raster->dpiY = kBlankDpi;
      break;
  }
  if (!raster) return nullptr;
  return std::make_unique<RasterRowReader>(std::move(*raster));
}

// With no source, the bytes are 0, so the page still takes its turn and passes it on.
bool PageJob::TakeMemory(const RowReader* source, const PageRenderer* renderer, std::string& error) {
  // Every page takes its turn, also one that could not be opened, or the pages after it would wait.
  const std::size_t bytes = source ? source->HeldBytes() + renderer->HeldBytes() : 0;
  std::unique_lock lock(m_mutex);
  if (m_budget.Take(lock, m_changed, m_index, bytes, m_stop)) {
    m_heldBytes = bytes;
    return true;
  }
  if (m_stop.load()) {
    error = "stopped";
  } else {
    // Integer division truncates the sizes, so 300.9 MB is shown as 300.
    error = "the page would take " + std::to_string(bytes / kBytesPerMegabyte) + " MB, more than the " +
            std::to_string(m_budget.Total() / kBytesPerMegabyte) + " MB pages may take";
  }
  return false;
}

// After a failed Take, m_heldBytes is 0, so nothing is given back.
void PageJob::GiveMemory() {
  std::lock_guard lock(m_mutex);
  m_budget.Give(m_changed, m_heldBytes);
  m_heldBytes = 0;
}

bool PageJob::Prepare(std::unique_ptr<RowReader>& source, std::optional<PageRenderer>& renderer) {
  std::string error;
  source = OpenSource(error);
  // The renderer is built before memory is taken because both it and the source report the bytes
  // they hold. The first pass runs only once that memory is held.
  if (source) renderer.emplace(source->Size(), m_options, m_analyse);
  const bool taken = TakeMemory(source.get(), renderer ? &*renderer : nullptr, error);
  if (!source || !taken) return Fail(Failure::Unreadable, error);
  if (renderer->NeedsFirstPass() && !renderer->FirstPass(*source, m_stop, error)) return Fail(Failure::Unreadable, error);
  return true;
}

bool PageJob::Write(PageRenderer& renderer, std::unique_ptr<RowReader>& source, const std::string& path) {
  std::string error;
  // A second pass needs the rows from the start again. If Rewind fails, the source is reopened,
  // and a size change fails the page.
  if (renderer.NeedsFirstPass() && renderer.NeedsSecondPass() && !source->Rewind()) {
    const ImageSize first = source->Size();
    source.reset();
    source = OpenSource(error);
    if (!source) return Fail(Failure::Unreadable, error);
    if (source->Size().width != first.width || source->Size().height != first.height)
      return Fail(Failure::Unreadable, "the page file changed while it was scanned");
  }
  renderer.BeginRows(renderer.NeedsSecondPass() ? source.get() : nullptr);
  auto writer = ImageWriter::ForPath(path);
  const PageFormat format = renderer.Format();
  Failure failure = Failure::NotWritten;
  if (!writer) {
    error = "no image format for the file name " + path;
  } else if (writer->Begin(path, format)) {
    // The row is three bytes per pixel in colour and one in grey; a 2480-pixel colour row takes
    // 7440 bytes.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(format.width) * (format.color ? 3 : 1));
    int y = 0;
    for (; y < format.height; ++y) {
      if (y % kRowsBetweenChecks == 0) {
        if (m_stop.load()) break;
        // The product is 64-bit so it cannot overflow; y = 1600 of height 3200 gives 50.
        m_percent = static_cast<int>(100LL * y / format.height);
      }
      if (!renderer.NextRow(row.data(), error)) {
        failure = Failure::Unreadable;
        break;
      }
      if (!writer->WriteRow(row.data())) break;
    }
    // y reaches the height only when every row was rendered and written.
    if (y == format.height && writer->Finish()) return true;
    // An Unreadable failure keeps the error NextRow set.
    if (failure != Failure::Unreadable) error = m_stop.load() ? std::string("stopped") : writer->Error();
  } else {
    error = writer->Error();
  }
  // The writer is closed before its partial file is removed.
  writer.reset();
  std::remove(path.c_str());
  return Fail(failure, error);
}

bool PageJob::TakeFrontPaper() {
  const auto& front = m_origin.front;
  // With no shared front paper there is nothing to wait for. An unknown front keeps the options'
  // rectangle, while a known one fixes the size from x1 and y1.
  if (!front) return true;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return front->settled || m_stop.load(); });
  if (!front->settled) return false;
  if (front->known) {
    m_options.autoSize = false;
    m_options.x2 = m_options.x1 + front->width;
    m_options.y2 = m_options.y1 + front->height;
  }
  return true;
}

void PageJob::PublishPaper(const PageRenderer* renderer) {
  const auto& front = m_origin.front;
  // Only the front page publishes; a null renderer marks the paper settled but unknown.
  if (!front || m_origin.kind == PageOrigin::Kind::BlankBack) return;
  front->settled = true;
  front->known = renderer != nullptr;
  if (renderer) front->width = renderer->PaperWidth(), front->height = renderer->PaperHeight();
  m_changed.notify_all();
}

void PageJob::Run() {
  std::unique_ptr<RowReader> source;
  std::optional<PageRenderer> renderer;
  if (!Prepare(source, renderer)) {
    // Prepare may fail after taking memory, for example in the first pass, so it is given back
    // here.
    GiveMemory();
    return SetState(State::Failed);
  }
  std::string path;
  {
    std::unique_lock lock(m_mutex);
    m_blank = renderer->IsBlank();
    PublishPaper(&*renderer);
    m_state = State::Analysed;
    m_changed.notify_all();
    // Wakes when the batch calls WriteTo or Skip, or on a stop.
    m_changed.wait(lock, [&] { return m_state != State::Analysed || m_stop.load(); });
    if (m_state != State::Writing) {
      m_state = State::Skipped;
      m_changed.notify_all();
      // GiveMemory locks the mutex itself, and std::mutex is not recursive, so the lock is
      // released first.
      lock.unlock();
      GiveMemory();
      return;
    }
    path = m_path;
  }
  const bool written = Write(*renderer, source, path);
  // A decoder that read past damage says so; the page is kept as it came out.
  if (source && !source->Warning().empty())
    LayerLog::Printf(LOG_WARN, "Scan: page file %s: %s", m_origin.page.path.c_str(), source->Warning().c_str());
  // The source is released before its bytes return to the budget.
  source.reset();
  GiveMemory();
  m_percent = 100;
  SetState(written ? State::Written : State::Failed);
}

}  // namespace fenrowe
