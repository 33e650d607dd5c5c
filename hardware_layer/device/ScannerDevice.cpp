/*
 * Implements the layer's scanner device: one instance, reached through Instance, answers the
 * program's calls from the model that Init opened, and runs each batch on a thread of its own.
 * Init reads the named model folders and prefers a SANE model whose device a SaneScanner has
 * opened; until then, or without SANE models, the first virtual model serves while the virtual
 * scanner is plugged in. Shared state is guarded by m_mutex, and callbacks to the program are
 * fetched under it but called after it is released. Each SaneScanner gets a generation number, so
 * events from one that Init or UnInit replaced are ignored. The control channel's commands
 * (PressButton, Plug, LoadPaper and the rest) return an empty string on success and a message
 * otherwise.
 */
#include "device/ScannerDevice.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "config/LayerConfig.h"
#include "config/LayerPaths.h"
#include "control/ControlCommands.h"
#include "control/ControlServer.h"
#include "device/ModelFile.h"
#include "device/SaneScanner.h"
#include "sane/SaneChannel.h"
#include "scan/ScanBatch.h"
#include "support/LayerErrors.h"
#include "support/LayerLog.h"
#include "support/WideText.h"

namespace fenrowe {

namespace {
// True for a name that stays one folder directly under the models folder: not empty, not "." or
// "..", and without a slash.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The usable model files among the names, in their order.
std::vector<ScannerModel> ReadModels(const ScanInitNames& names) {
  std::vector<ScannerModel> models;
  // The list ends at the first null entry; a name that is not plain, or whose folder is missing or
  // no directory, is skipped without a log line, while a folder whose model file cannot be read is
  // logged and skipped.
  for (const char* name : names.names) {
    if (!name) break;
    const std::string folder = LayerConfig::Instance().ModelsFolder() + "/" + name;
    struct stat info {};
    if (!IsPlainName(name) || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    std::string error;
    auto model = ModelFile::Read(folder + "/" + ModelFile::kFileName, error);
    if (model) {
      // folderName identifies the model from here on: SameFolders and every model switch compare
      // it.
      model->folderName = name;
      models.push_back(std::move(*model));
      continue;
    }
    LayerLog::Printf(LOG_ERROR, "Init: model %s not usable: %s", name, error.c_str());
  }
  return models;
}

// True when both lists have the same length and the same folder names in the same order; no other
// field is compared, so an edited model file in the same folder keeps the running SaneScanner.
bool SameFolders(const std::vector<ScannerModel>& a, const std::vector<ScannerModel>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ScannerModel& x, const ScannerModel& y) { return x.folderName == y.folderName; });
}

// Converts the UTF-8 name to UTF-16 into the program's buffer of `capacity` characters;
// kBadArgument when CopyToBuffer reports failure, 0 otherwise.
int CopyName(const std::string& name, char16_t* buffer, std::size_t capacity) {
  return wide_text::CopyToBuffer(wide_text::FromUtf8(name), buffer, capacity) ? 0 : hld_error::kBadArgument;
}
}  // namespace

ScannerDevice& ScannerDevice::Instance() {
  // The log and the settings are made first so that they outlive the device's threads,
  // which the device joins when it is destroyed.
  LayerLog::Instance();
  LayerConfig::Instance();
  static ScannerDevice device;
  return device;
}

ScannerDevice::~ScannerDevice() { UnInit(); }

// The SANE device counts only once its SaneScanner reports it open; the virtual scanner counts
// while it is plugged in. Without an open model nothing is ready.
bool ScannerDevice::Ready() const {
  if (!m_model) return false;
  return m_saneActive ? m_sane && m_sane->IsOpen() : m_plugged.load();
}

// Shared by the one-integer queries: a null output is reported before a missing device, and
// `answer` reads the model while the lock is held.
int ScannerDevice::AnswerFromModel(int* output, int (*answer)(const ScannerModel&)) {
  std::lock_guard lock(m_mutex);
  if (!output) return hld_error::kBadArgument;
  if (!Ready()) return hld_error::kNotConnected;
  *output = answer(*m_model);
  return 0;
}

// Creates the feeder from the configured folder on first use; the caller holds m_mutex.
Feeder& ScannerDevice::FeederLocked() {
  if (!m_feeder) m_feeder = std::make_unique<Feeder>(LayerConfig::Instance().FeederFolder());
  return *m_feeder;
}

// m_feeder is only ever created in this code, never reset, so the reference stays usable after the
// lock is released.
Feeder& ScannerDevice::TheFeeder() {
  std::lock_guard lock(m_mutex);
  return FeederLocked();
}

// Started once; on failure the server is dropped, so the next Init tries again, and Init goes on
// without a control channel.
void ScannerDevice::StartControlChannel() {
  if (m_server) return;
  m_server = std::make_unique<ControlServer>(ControlCommands::Handler(*this));
  std::string error;
  if (!m_server->Start(error)) {
    LayerLog::Printf(LOG_WARN, "Control channel not started: %s", error.c_str());
    m_server.reset();
  }
}

int ScannerDevice::Init(const ScanInitNames& names) {
  std::shared_ptr<SaneScanner> dropped;
  int result = 0;
  {
    // Each Init makes sure of the feeder and the control channel; both are made only the first
    // time.
    std::lock_guard lock(m_mutex);
    FeederLocked();
    StartControlChannel();
    result = OpenModels(names, dropped);
  }
  // Its thread may wait for the device's lock to report what it found.
  dropped.reset();
  return result;
}

// Chooses the model to open. The running SaneScanner is kept only when the SANE models are the
// same folders in the same order; otherwise it goes to `dropped`, for Init to destroy after
// releasing the lock, and its opened model is forgotten.
int ScannerDevice::OpenModels(const ScanInitNames& names, std::shared_ptr<SaneScanner>& dropped) {
  std::vector<ScannerModel> models = ReadModels(names);
  std::vector<ScannerModel> saneModels;
  std::copy_if(models.begin(), models.end(), std::back_inserter(saneModels), [](const ScannerModel& m) { return m.IsSane(); });
  const auto virtualModel = std::find_if(models.begin(), models.end(), [](const ScannerModel& m) { return !m.IsSane(); });
  if (saneModels.empty() || !m_sane || !SameFolders(saneModels, m_sane->Models())) {
    dropped = std::move(m_sane);
    m_saneModel.reset();
  }
  if (!saneModels.empty() && !m_sane) {
    // Looking for the device takes a while (a backend may search the network): it is done on
    // the device's own thread, which opens the device once it is found.
    const int generation = ++m_saneGeneration;
    m_sane = std::make_shared<SaneScanner>(
        saneModels, layer_paths::LibraryFolder() + "/" + sane_channel::kHelperName,
        SaneScanner::Events{[this, generation](const ScannerModel& m) { SaneOpened(generation, m); },
                            [this, generation] { SaneLost(generation); },
                            [this, generation](int status) { SanePressed(generation, status); }});
  }
  // An opened SANE model wins; otherwise the first virtual model serves, but only while the
  // virtual scanner is plugged in, and an unplugged one returns kNotConnected without changing the
  // open model.
  std::optional<ScannerModel> model;
  if (m_saneModel) {
    model = m_saneModel;
  } else if (virtualModel != models.end()) {
    if (!m_plugged) return hld_error::kNotConnected;
    model = *virtualModel;
  }
  // With no model chosen, m_saneActive still says whether a SANE device is awaited. Example: names
  // [A (SANE), V (virtual)], plugged in, A not yet found: V opens with m_saneActive false, and
  // SaneOpened later switches to A.
  m_saneActive = model ? model->IsSane() : !saneModels.empty();
  if (!model) {
    if (!saneModels.empty()) {
      LayerLog::Printf(LOG_INFO, "Init: waiting for the SANE device of %s", saneModels.front().folderName.c_str());
      m_model.reset();
      return hld_error::kNotConnected;
    }
    LayerLog::Printf(LOG_ERROR, "Init: none of the model names has a usable folder under %s",
                     LayerConfig::Instance().ModelsFolder().c_str());
    return hld_error::kNotFound;
  }
  // Reopening the same folder keeps the chosen source and power settings; a different model starts
  // from source 0 with its own power time and power saving off.
  if (!m_model || m_model->folderName != model->folderName) {
    m_source = 0;
    m_powerTime = model->powerTime;
    m_powerSaving = false;
  }
  m_model = std::move(model);
  LayerLog::Printf(LOG_INFO, "Init: opened %s (%s)", m_model->folderName.c_str(), m_model->name.c_str());
  return 0;
}

void ScannerDevice::SaneOpened(int generation, const ScannerModel& model) {
  DeviceChangeCallback callback = nullptr;
  {
    std::lock_guard lock(m_mutex);
    // Drops events of a replaced SaneScanner and those arriving after UnInit took it away.
    if (generation != m_saneGeneration || !m_sane) return;
    m_saneModel = model;
    // A batch of the virtual scanner finishes first.
    if (m_scanning) return;
    // The program hears 0 once the lock is released.
    callback = TakeSaneModel();
  }
  if (callback) callback(0);
}

// With m_mutex held: makes the opened SANE model the open one and returns the program's device
// change callback for the caller to call unlocked, or null when no SANE model is opened. Source
// and power saving reset only when the folder differs; the power time is always taken from the
// model.
DeviceChangeCallback ScannerDevice::TakeSaneModel() {
  if (!m_saneModel) return nullptr;
  if (!m_model || m_model->folderName != m_saneModel->folderName) m_source = 0, m_powerSaving = false;
  m_powerTime = m_saneModel->powerTime;
  m_model = m_saneModel;
  m_saneActive = true;
  return m_deviceChange;
}

void ScannerDevice::SaneLost(int generation) {
  DeviceChangeCallback callback = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (generation != m_saneGeneration) return;
    // While the virtual model is in use, losing the SANE device only forgets it and the program is
    // told nothing; otherwise the running batch is stopped and the program hears 1.
    m_saneModel.reset();
    if (!m_saneActive) return;
    m_stopBatch = true;
    callback = m_deviceChange;
  }
  if (callback) callback(1);
}

void ScannerDevice::SanePressed(int generation, int status) {
  std::lock_guard lock(m_mutex);
  // Kept until ButtonStatus reads it; a newer press overwrites one not yet read.
  if (generation == m_saneGeneration && m_saneActive) m_button = status;
}

// finishedOnly reaps only threads whose done flag is set; false joins every one of them.
void ScannerDevice::JoinBatches(bool finishedOnly) {
  std::vector<BatchThread> joining;
  {
    std::lock_guard lock(m_mutex);
    // The partition puts the threads to keep first; the rest are moved out and joined after the
    // lock is released, since a batch thread takes m_mutex as it ends.
    auto keep = std::stable_partition(m_batches.begin(), m_batches.end(),
                                      [&](const BatchThread& b) { return finishedOnly && !b.done->load(); });
    std::move(keep, m_batches.end(), std::back_inserter(joining));
    m_batches.erase(keep, m_batches.end());
  }
  for (auto& batch : joining) {
    // A batch thread that ends the library from its own end callback cannot wait for itself.
    if (batch.thread.get_id() == std::this_thread::get_id()) {
      batch.thread.detach();
    } else {
      batch.thread.join();
    }
  }
}

int ScannerDevice::UnInit() {
  // Set first so that running batches stop and the joins below can finish.
  m_stopBatch = true;
  std::unique_ptr<ControlServer> server;
  {
    std::lock_guard lock(m_mutex);
    server = std::move(m_server);
  }
  if (server) server->Stop();
  JoinBatches(false);
  std::shared_ptr<SaneScanner> sane;
  {
    std::lock_guard lock(m_mutex);
    sane = std::move(m_sane);
    m_saneModel.reset();
    m_saneActive = false;
    // The new generation makes events sent by the scanner's thread while it shuts down be ignored;
    // the scanner is destroyed after the lock is released, as in Init.
    ++m_saneGeneration;
  }
  sane.reset();
  // The feeder and the plug state survive UnInit; the model, the image parameters and every
  // program callback are cleared.
  std::lock_guard lock(m_mutex);
  m_model.reset();
  m_callbacks = {};
  m_param.reset();
  m_autoScan = nullptr;
  m_deviceChange = nullptr;
  m_button = HLD_BUTTON_NONE;
  return 0;
}

int ScannerDevice::ButtonStatus(int* status) {
  std::lock_guard lock(m_mutex);
  if (!status) return hld_error::kBadArgument;
  if (!Ready()) return hld_error::kNotConnected;
  *status = m_button.exchange(HLD_BUTTON_NONE);
  return 0;
}

void ScannerDevice::SetAutoScanCallback(AutoScanCallback callback) {
  std::lock_guard lock(m_mutex);
  m_autoScan = callback;
}

void ScannerDevice::SetDeviceChangeCallback(DeviceChangeCallback callback) {
  std::lock_guard lock(m_mutex);
  m_deviceChange = callback;
}

int ScannerDevice::PowerSavingAvailable(int* available) {
  return AnswerFromModel(available, [](const ScannerModel& model) { return model.powerSaving ? 1 : 0; });
}

int ScannerDevice::PowerSavingRange(int* time, int* minimum, int* maximum) {
  std::lock_guard lock(m_mutex);
  if (!time || !minimum || !maximum) return hld_error::kBadArgument;
  if (!Ready()) return hld_error::kNotConnected;
  if (!m_model->powerSaving) return hld_error::kNotSupported;
  *time = m_powerTime, *minimum = m_model->powerMinimum, *maximum = m_model->powerMaximum;
  return 0;
}

int ScannerDevice::SetPowerSaving(bool on) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  // Turning power saving off is accepted even on a model without it; only a SANE model that offers
  // it passes the setting on to the SaneScanner.
  if (on && !m_model->powerSaving) return hld_error::kNotSupported;
  m_powerSaving = on;
  if (m_saneActive && m_model->powerSaving) m_sane->SetPowerSaving(m_powerSaving, m_powerTime);
  return 0;
}

int ScannerDevice::SetPowerSavingTime(int minutes) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  if (!m_model->powerSaving) return hld_error::kNotSupported;
  // The limits are inclusive: with minimum 5 and maximum 60, both 5 and 60 are taken and 4 is
  // refused.
  if (minutes < m_model->powerMinimum || minutes > m_model->powerMaximum) return hld_error::kBadArgument;
  m_powerTime = minutes;
  // With power saving off the time is only remembered, and reaches the device with the next
  // SetPowerSaving(true).
  if (m_saneActive && m_powerSaving) m_sane->SetPowerSaving(true, m_powerTime);
  return 0;
}

int ScannerDevice::SourceCount(int* count) {
  return AnswerFromModel(count, [](const ScannerModel& model) { return static_cast<int>(model.sources.size()); });
}

int ScannerDevice::PaperCount(int* count) {
  return AnswerFromModel(count, [](const ScannerModel& model) { return static_cast<int>(model.papers.size()); });
}

int ScannerDevice::ResolutionCount(int* count) {
  return AnswerFromModel(count, [](const ScannerModel& model) { return static_cast<int>(model.resolutions.size()); });
}

int ScannerDevice::SourceName(int index, char16_t* name) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  // An index outside the model's list is kNotFound, not kBadArgument; the same holds for papers.
  if (index < 0 || index >= static_cast<int>(m_model->sources.size())) return hld_error::kNotFound;
  return CopyName(m_model->sources[index].name, name, HLD_PATH_CHARS);
}

int ScannerDevice::PaperName(int index, char16_t* name) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  if (index < 0 || index >= static_cast<int>(m_model->papers.size())) return hld_error::kNotFound;
  return CopyName(m_model->papers[index].name, name, HLD_PAPER_NAME_CHARS);
}

int ScannerDevice::SelectSource(int index) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  if (index < 0 || index >= static_cast<int>(m_model->sources.size())) return hld_error::kNotFound;
  // Used by the next Scan; a running batch keeps the source it started with.
  m_source = index;
  return 0;
}

int ScannerDevice::PaperRectangle(int index, double* x1, double* y1, double* x2, double* y2) {
  std::lock_guard lock(m_mutex);
  if (!x1 || !y1 || !x2 || !y2) return hld_error::kBadArgument;
  if (!Ready()) return hld_error::kNotConnected;
  if (index < 0 || index >= static_cast<int>(m_model->papers.size())) return hld_error::kNotFound;
  const PaperSize& paper = m_model->papers[index];
  *x1 = paper.x1, *y1 = paper.y1, *x2 = paper.x2, *y2 = paper.y2;
  return 0;
}

int ScannerDevice::MaxResolution(int* dpi) {
  return AnswerFromModel(dpi, [](const ScannerModel& model) { return model.maxResolution; });
}

int ScannerDevice::ScannerType(int* type) {
  return AnswerFromModel(type, [](const ScannerModel& model) { return model.type; });
}

int ScannerDevice::ScannerName(char16_t* name) {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  return CopyName(m_model->name, name, HLD_SCANNER_NAME_CHARS);
}

void ScannerDevice::SetBarCallback(ScanBarCallback callback) {
  std::lock_guard lock(m_mutex);
  m_callbacks.bar = callback;
}

void ScannerDevice::SetFileCallbacks(ScanFileNameCallback name, ScanFileTransferredCallback file) {
  std::lock_guard lock(m_mutex);
  m_callbacks.name = name;
  m_callbacks.file = file;
}

int ScannerDevice::SetImageParam(const ScanParam* param, int count) {
  std::lock_guard lock(m_mutex);
  // Exactly one set of parameters is accepted; it is copied, so the caller's struct need not
  // outlive the call.
  if (!param || count != 1) return hld_error::kBadArgument;
  m_param = *param;
  return 0;
}

void ScannerDevice::SetEndCallback(ScanEndCallback callback) {
  std::lock_guard lock(m_mutex);
  m_callbacks.end = callback;
}

int ScannerDevice::HavePaper() {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  // The SANE answer is the sensor's value at the last poll; the virtual scanner has paper when the
  // feeder has pages or sample pages may stand in for them.
  if (m_saneActive) return m_sane->PaperLoaded() ? 0 : hld_error::kNoPaper;
  const bool paper = FeederLocked().HasPages() || LayerConfig::Instance().SamplePagesWhenEmpty();
  return paper ? 0 : hld_error::kNoPaper;
}

int ScannerDevice::Scan() {
  // Threads of finished batches are joined first, so m_batches holds at most the running batch and
  // any not yet reaped.
  JoinBatches(true);
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  // A batch needs both the image parameters and the name callback.
  if (m_scanning || !m_param || !m_callbacks.name) {
    LayerLog::Printf(LOG_ERROR, "Scan refused: %s",
                     m_scanning ? "a batch runs" : "no image parameters or name callback");
    return hld_error::kScanFailed;
  }
  std::string error;
  auto options = ScanOptions::FromParam(*m_param, *m_model, error);
  if (!options) {
    LayerLog::Printf(LOG_ERROR, "Scan refused: %s", error.c_str());
    return hld_error::kScanFailed;
  }
  LayerConfig& config = LayerConfig::Instance();
  // The plan copies the callbacks as they are now, so callbacks set during the batch apply only to
  // the next one.
  BatchPlan plan{*options, m_callbacks};
  plan.pagesInFlight = config.PagesInFlight();
  m_stopBatch = false;
  // The thread sets `done` when it finishes, for JoinBatches(true) to tell it apart.
  auto done = std::make_shared<std::atomic<bool>>(false);
  if (m_saneActive) {
    m_scanning = true;
    // The thread holds its own reference to the SaneScanner, so a later Init that replaces m_sane
    // does not destroy it under the batch; the source is fixed at the start.
    m_batches.push_back({std::thread([this, plan, done, sane = m_sane, source = m_source] {
                           RunSaneBatch(plan, sane, source);
                           *done = true;
                         }),
                         done});
    return 0;
  }
  plan.duplex = m_model->sources[m_source].kind == SourceKind::FeederDuplex;
  // An empty feeder means sample pages, which are refused with kNoPaper unless the setting allows
  // them; m_scanning is not yet set at that return.
  plan.samplePages = !FeederLocked().HasPages();
  if (plan.samplePages && !config.SamplePagesWhenEmpty()) return hld_error::kNoPaper;
  plan.dropBlankPages = config.DropBlankPages();
  // The pace is sheets per minute turned into a gap: 20 gives 60000 / 20 = 3000 ms between sheets;
  // 0 or less leaves the plan's interval as it is.
  if (const int pace = config.SheetsPerMinute(); pace > 0) plan.sheetInterval = std::chrono::milliseconds(60000 / pace);
  m_scanning = true;
  m_batches.push_back({std::thread([this, plan, done] {
                         RunBatch(plan);
                         *done = true;
                       }),
                       done});
  return 0;
}

void ScannerDevice::RunBatch(BatchPlan plan) {
  LayerLog::Printf(LOG_INFO, "Scan: batch started (%s)", plan.samplePages ? "sample pages" : "feeder");
  ScanBatch batch(plan, TheFeeder(), m_stopBatch);
  // A batch counts as complete only if the virtual scanner is still plugged in when it ends.
  const bool ok = batch.Run() && m_plugged.load();
  LayerLog::Printf(LOG_INFO, "Scan: batch ended %s", ok ? "complete" : "early");
  DeviceChangeCallback arrived = nullptr;
  {
    // Cleared first, so that the program may start its next batch from the end callback.
    std::lock_guard lock(m_mutex);
    m_scanning = false;
    // A SANE device opened during the batch, which SaneOpened held back, becomes the open model
    // now; the program hears of it after the end callback.
    if (!m_saneActive) arrived = TakeSaneModel();
  }
  if (plan.callbacks.end) plan.callbacks.end(ok);
  if (arrived) arrived(0);
}

void ScannerDevice::RunSaneBatch(BatchPlan plan, std::shared_ptr<SaneScanner> sane, int source) {
  LayerLog::Printf(LOG_INFO, "Scan: batch started (SANE device)");
  std::string error;
  // When BeginBatch fails, status stays 0, so only the log says why and the end callback gets
  // false.
  bool ok = sane->BeginBatch(plan.options, source, error);
  int status = 0;
  if (ok) {
    const ScanBarCallback bar = plan.callbacks.bar;
    plan.nextSheet = [&](PageOrigin& origin) {
      SaneFrame frame;
      // Numbered from the frames scanned so far, so the first sheet is page 1.
      const int page = sane->FramesScanned() + 1;
      // The second stage is the frame's transfer, from the bytes read.
      const auto progress = [&](int percent) {
        if (bar) bar(2, page, 0, percent);
      };
      // NextFrame's false ends the batch; EndBatch below then gives the reason.
      if (!sane->NextFrame(frame, m_stopBatch, progress)) return false;
      origin.kind = PageOrigin::Kind::Frame;
      origin.frame = std::move(frame.raster);
      origin.frameX = frame.originX;
      origin.frameY = frame.originY;
      return true;
    };
    ScanBatch batch(plan, TheFeeder(), m_stopBatch);
    ok = batch.Run();
    // EndBatch follows every successful BeginBatch, as the SaneScanner requires, whatever Run
    // returned.
    status = sane->EndBatch();
  } else {
    LayerLog::Printf(LOG_ERROR, "Scan: %s", error.c_str());
  }
  // A device lost mid-batch stops the batch too, but is no cancel: the user hears why.
  if (status != 0 && status != sane_channel::kStatusCancelled) {
    // The end callback carries only a flag, so the reason goes ahead of it as bar data.
    const int code = status == sane_channel::kStatusNoDocs   ? hld_error::kNoPaper
                     : status == sane_channel::kStatusJammed ? hld_error::kPaperJam
                                                             : hld_error::kScanFailed;
    LayerLog::Printf(LOG_ERROR, "Scan: the SANE device ended the batch (status %d)", status);
    // For example kStatusJammed becomes bar(0, kPaperJam, 0, 0); any status other than no
    // documents and jammed becomes kScanFailed.
    if (plan.callbacks.bar) plan.callbacks.bar(0, code, 0, 0);
    ok = false;
  }
  // A stop request, from CancelScan, a lost device or UnInit, makes the batch early even when
  // every frame came.
  ok = ok && !m_stopBatch.load();
  LayerLog::Printf(LOG_INFO, "Scan: batch ended %s", ok ? "complete" : "early");
  m_scanning = false;
  if (plan.callbacks.end) plan.callbacks.end(ok);
}

int ScannerDevice::CancelScan() {
  std::lock_guard lock(m_mutex);
  if (!Ready()) return hld_error::kNotConnected;
  // Only sets the flag the running batch checks; with no batch running it does nothing and still
  // succeeds.
  if (m_scanning) m_stopBatch = true;
  return 0;
}

std::string ScannerDevice::PressButton(int button) {
  // Buttons 1 to 4 of the virtual scanner map to their statuses: button 3 sets HLD_BUTTON_3 for
  // the next ButtonStatus.
  static const int kStatus[] = {HLD_BUTTON_1, HLD_BUTTON_2, HLD_BUTTON_3, HLD_BUTTON_4};
  if (button < 1 || button > 4) return "the scanner has buttons 1 to 4";
  std::lock_guard lock(m_mutex);
  // Needs only the plug, not an open model.
  if (!m_plugged) return "the scanner is unplugged";
  m_button = kStatus[button - 1];
  return std::string();
}

std::string ScannerDevice::LoadPaper(const std::vector<std::string>& files) {
  std::string error;
  // On failure the feeder's own message is returned.
  return TheFeeder().Load(files, error) ? std::string() : error;
}

std::string ScannerDevice::EmptyFeeder(int& removed) {
  // Reports how many pages were removed; emptying gives no error.
  removed = TheFeeder().Empty();
  return std::string();
}

std::string ScannerDevice::Unplug() {
  DeviceChangeCallback callback = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (!m_plugged) return "the scanner is already unplugged";
    m_plugged = false;
    // A running batch stops, and RunBatch reports it as early since the scanner is no longer
    // plugged in; the program hears 1 once the lock is released.
    m_stopBatch = true;
    callback = m_deviceChange;
  }
  LayerLog::Printf(LOG_INFO, "Device: unplugged");
  if (callback) callback(1);
  return std::string();
}

std::string ScannerDevice::Plug() {
  DeviceChangeCallback callback = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (m_plugged) return "the scanner is already plugged in";
    m_plugged = true;
    callback = m_deviceChange;
  }
  LayerLog::Printf(LOG_INFO, "Device: plugged in");
  // The program hears 0, after the lock is released.
  if (callback) callback(0);
  return std::string();
}

// Event 0 asks the program to scan and 1 to cancel; the callback is called without the lock, so
// the program may call back into the device.
std::string ScannerDevice::NotifyScanRequest(int event) {
  AutoScanCallback callback = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (!Ready()) return "the scanner is not open or unplugged";
    callback = m_autoScan;
  }
  if (!callback) return "the program takes no scan requests (direct scan is off)";
  callback(event);
  return std::string();
}

std::string ScannerDevice::RequestScan() { return NotifyScanRequest(0); }

std::string ScannerDevice::RequestCancel() { return NotifyScanRequest(1); }

std::string ScannerDevice::StateText() {
  std::lock_guard lock(m_mutex);
  std::string text = std::string("plugged: ") + (m_plugged ? "yes" : "no") + "\n";
  text += "model: " + (m_model ? m_model->folderName + " (" + m_model->name + ")" : std::string("none open")) + "\n";
  if (m_model) {
    // m_source is in range here because every model change resets it to 0 and SelectSource checks
    // the range.
    text += "source: " + std::to_string(m_source) + " " + m_model->sources[m_source].name + "\n";
    text += std::string("power saving: ") +
            (m_model->powerSaving ? (m_powerSaving ? "on, " + std::to_string(m_powerTime) + " minutes" : "off")
                                  : "not offered") +
            "\n";
  }
  text += std::string("scanning: ") + (m_scanning ? "yes" : "no") + "\n";
  Feeder& feeder = FeederLocked();
  text += "feeder: " + std::to_string(feeder.Count()) + " pages in " + feeder.Folder() + "\n";
  text +=
      std::string("sample pages when empty: ") + (LayerConfig::Instance().SamplePagesWhenEmpty() ? "on" : "off") + "\n";
  // Read without clearing, unlike ButtonStatus, so showing the state does not swallow a press.
  const int button = m_button.load();
  text += "button waiting: " + (button == HLD_BUTTON_NONE ? std::string("none") : std::to_string(button)) + "\n";
  // The SaneScanner's own state text follows, when one exists.
  if (m_sane) text += m_sane->StateText();
  return text;
}

}  // namespace fenrowe
