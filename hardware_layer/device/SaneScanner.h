// The SANE device of the layer: a thread of its own that runs fenrowe-sane (sane/SaneHelper.h),
// finds the device of the first of its models that can be opened, opens it and reads its
// options, then polls its sensors every kPollInterval while no batch runs; when the device
// cannot be found or opened, or goes away, it looks again every kRescanInterval with a new
// helper, since libsane finds most USB devices only when it starts. libsane is never reached
// from the caller's threads: what they ask is answered from what this thread last read, or,
// for a batch, done on the batch's own thread with the helper lent to it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/SaneModel.h"
#include "imaging/Raster.h"
#include "scan/ScanOptions.h"

namespace fenrowe {

class SaneHelper;

// One frame of a batch: the page as it came from the device, and where on the scanner its first
// pixel lies (inches), since the backend rounds the area it was asked for.
struct SaneFrame {
  std::shared_ptr<Raster> raster;
  double originX = 0, originY = 0;
};

class SaneScanner {
 public:
  static constexpr auto kPollInterval = std::chrono::milliseconds(200);
  static constexpr auto kRescanInterval = std::chrono::seconds(2);

  // Called on the scanner's thread or a batch thread, never with a lock of the scanner held.
  struct Events {
    std::function<void(const ScannerModel&)> opened;
    std::function<void()> lost;
    std::function<void(int status)> pressed;  // HLD_BUTTON_1 ... HLD_BUTTON_4
  };

  SaneScanner(std::vector<ScannerModel> models, std::string helperPath, Events events);
  ~SaneScanner();
  SaneScanner(const SaneScanner&) = delete;
  SaneScanner& operator=(const SaneScanner&) = delete;

  const std::vector<ScannerModel>& Models() const { return m_models; }
  bool IsOpen() const { return m_open.load(); }
  // What the paper sensor said at the last poll; true for a device without one.
  bool PaperLoaded() const { return m_paper.load(); }
  void SetPowerSaving(bool on, int minutes);
  std::string StateText() const;

  // A batch, on its own thread: Begin sets the device's options (false when it is not open;
  // else End must follow),
  // NextFrame scans the next sheet (false at the end of the batch: the batch's status says
  // why), End finishes the scan and gives that status (SANE's; 0 when the feeder ran empty
  // after a page). `stop` cancels the frame in progress.
  bool BeginBatch(const ScanOptions& options, int source, std::string& error);
  bool NextFrame(SaneFrame& frame, const std::atomic<bool>& stop, const std::function<void(int percent)>& progress);
  int EndBatch();
  int FramesScanned() const { return m_frames; }

 private:
  void Run();
  bool Probe();
  // With m_io held; false with `why` set when the device cannot serve as the model.
  bool OpenDevice(const ScannerModel& file, const SaneDeviceName& device, std::string& why);
  void Poll();
  void Lose(const std::string& why);
  // One request and its answer's fields; false (and the helper's status in `status`) on error.
  bool Ask(const std::string& request, std::vector<std::string>& answer, int timeoutMs);
  bool SetOption(const std::string& option, const std::string& value, std::string& readBack);
  void SetHelper(std::unique_ptr<SaneHelper> helper);  // with m_io held
  bool ReadFrame(const std::vector<std::string>& header, SaneFrame& frame, const std::atomic<bool>& stop,
                 const std::function<void(int)>& progress);

  const std::vector<ScannerModel> m_models;
  const std::string m_helperPath;
  const Events m_events;
  mutable std::mutex m_mutex;  // guards what follows up to the helper
  std::condition_variable m_changed;
  bool m_stopping = false;
  bool m_batch = false;
  std::optional<SaneModel> m_device;
  std::string m_deviceName;
  std::string m_lastProblem;  // told once in the log until it changes
  std::optional<std::pair<bool, int>> m_power;  // power saving to set at the next poll
  std::map<std::string, std::string> m_sensorValues;
  std::atomic<bool> m_open{false};
  std::atomic<bool> m_paper{true};
  // The helper and the batch's state belong to the thread that holds m_io.
  std::mutex m_io;
  std::unique_ptr<SaneHelper> m_helper;
  // The helper's process, for the destructor to end a wait on it (a backend searching the
  // network) without the helper's lock; guarded by m_pidMutex.
  std::mutex m_pidMutex;
  pid_t m_helperPid = -1;
  int m_status = 0;
  int m_frames = 0;
  bool m_flatbed = false;
  double m_dpi = 0;
  double m_originX = 0, m_originY = 0;  // where the backend put the area's corner, inches
  std::thread m_thread;
};

}  // namespace fenrowe
