#include "scan/PageJob.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "imaging/ImageReader.h"
#include "imaging/PageRenderer.h"
#include "imaging/Raster.h"
#include "scan/SamplePages.h"

namespace fenrowe {

namespace {
constexpr int kRowsBetweenChecks = 32;
constexpr double kBlankDpi = 10;
}  // namespace

PageJob::PageJob(PageOrigin origin, const ScanOptions& options, std::mutex& mutex, std::condition_variable& changed,
                 const std::atomic<bool>& stop)
    : m_origin(std::move(origin)), m_options(options), m_mutex(mutex), m_changed(changed), m_stop(stop) {}

PageJob::~PageJob() { Join(); }

void PageJob::Start() { m_thread = std::thread(&PageJob::Run, this); }

void PageJob::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void PageJob::WriteTo(const std::string& path) {
  m_path = path;
  m_state = State::Writing;
  m_changed.notify_all();
}

void PageJob::Skip() {
  m_state = State::Skipped;
  m_changed.notify_all();
}

void PageJob::SetState(State state) {
  std::lock_guard lock(m_mutex);
  m_state = state;
  m_changed.notify_all();
}

bool PageJob::Prepare(std::optional<Raster>& raster, std::optional<PageRenderer>& renderer) {
  std::string error;
  switch (m_origin.kind) {
    case PageOrigin::Kind::FeederPage:
      raster = ImageReader::Read(m_origin.page.path, m_origin.page.page,
                                 std::min(m_options.resolution, ImageReader::kMaxPdfDpi), error);
      break;
    case PageOrigin::Kind::SamplePage:
      raster = SamplePages::Render(m_origin.sampleIndex, m_options.resolution, error);
      break;
    case PageOrigin::Kind::BlankBack:
      // The back of a last sheet with nothing printed on it: white paper of the front's size.
      if (!TakeFrontPaper()) {
        error = "stopped";
        break;
      }
      raster.emplace();
      raster->Allocate(static_cast<int>(m_options.x2 * kBlankDpi) + 1, static_cast<int>(m_options.y2 * kBlankDpi) + 1,
                       255);
      raster->dpiX = raster->dpiY = kBlankDpi;
      break;
  }
  if (!raster) {
    std::lock_guard lock(m_mutex);
    m_error = error;
    m_failure = Failure::Unreadable;
    PublishPaper(nullptr);
    return false;
  }
  renderer.emplace(*raster, m_options);
  return true;
}

bool PageJob::Write(const PageRenderer& renderer, const std::string& path) {
  auto writer = ImageWriter::ForPath(path);
  const PageFormat format = renderer.Format();
  std::string error;
  if (!writer) {
    error = "no image format for the file name " + path;
  } else if (writer->Begin(path, format)) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(format.width) * (format.color ? 3 : 1));
    int y = 0;
    for (; y < format.height; ++y) {
      if (y % kRowsBetweenChecks == 0) {
        if (m_stop.load()) break;
        m_percent = static_cast<int>(100LL * y / format.height);
      }
      renderer.RenderRow(y, row.data());
      if (!writer->WriteRow(row.data())) break;
    }
    if (y == format.height && writer->Finish()) return true;
    error = m_stop.load() ? std::string("stopped") : writer->Error();
  } else {
    error = writer->Error();
  }
  writer.reset();
  std::remove(path.c_str());
  std::lock_guard lock(m_mutex);
  m_error = error;
  m_failure = Failure::NotWritten;
  return false;
}

bool PageJob::TakeFrontPaper() {
  const auto& front = m_origin.front;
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
  if (!front || m_origin.kind == PageOrigin::Kind::BlankBack) return;
  front->settled = true;
  front->known = renderer != nullptr;
  if (renderer) front->width = renderer->PaperWidth(), front->height = renderer->PaperHeight();
  m_changed.notify_all();
}

void PageJob::Run() {
  std::optional<Raster> raster;
  std::optional<PageRenderer> renderer;
  if (!Prepare(raster, renderer)) return SetState(State::Failed);
  std::string path;
  {
    std::unique_lock lock(m_mutex);
    m_blank = renderer->IsBlank();
    PublishPaper(&*renderer);
    m_state = State::Analysed;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_state != State::Analysed || m_stop.load(); });
    if (m_state != State::Writing) {
      m_state = State::Skipped;
      m_changed.notify_all();
      return;
    }
    path = m_path;
  }
  const bool written = Write(*renderer, path);
  m_percent = 100;
  SetState(written ? State::Written : State::Failed);
}

}  // namespace fenrowe
