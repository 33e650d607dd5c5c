// The virtual scanner: the open model, whether it is plugged in, its buttons, power saving,
// the source, the registered callbacks and the batch threads. Every method is safe from any
// thread; callbacks are always called without the device's lock held.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fenrowe.h"
#include "device/ScanCallbacks.h"
#include "device/ScannerModel.h"
#include "scan/Feeder.h"

namespace fenrowe {

class ControlServer;
class SaneScanner;

class ScannerDevice {
 public:
  static ScannerDevice& Instance();
  ~ScannerDevice();

  int Init(const ScanInitNames& names);
  int UnInit();
  int ButtonStatus(int* status);
  void SetAutoScanCallback(AutoScanCallback callback);
  void SetDeviceChangeCallback(DeviceChangeCallback callback);
  int PowerSavingAvailable(int* available);
  int PowerSavingRange(int* time, int* minimum, int* maximum);
  int SetPowerSaving(bool on);
  int SetPowerSavingTime(int minutes);
  int SourceCount(int* count);
  int PaperCount(int* count);
  int ResolutionCount(int* count);
  int SourceName(int index, char16_t* name);
  int PaperName(int index, char16_t* name);
  int SelectSource(int index);
  int PaperRectangle(int index, double* x1, double* y1, double* x2, double* y2);
  int MaxResolution(int* dpi);
  int ScannerType(int* type);
  int ScannerName(char16_t* name);
  void SetBarCallback(ScanBarCallback callback);
  void SetFileCallbacks(ScanFileNameCallback name, ScanFileTransferredCallback file);
  int SetImageParam(const ScanParam* param, int count);
  void SetEndCallback(ScanEndCallback callback);
  int HavePaper();
  int Scan();
  int CancelScan();

  // What the control channel asks for; each returns an empty text or why it was refused.
  std::string PressButton(int button);
  std::string LoadPaper(const std::vector<std::string>& files);
  std::string EmptyFeeder(int& removed);
  std::string Unplug();
  std::string Plug();
  std::string RequestScan();
  std::string RequestCancel();
  std::string StateText();

 private:
  struct BatchThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  ScannerDevice() = default;
  bool Ready() const;  // with m_mutex held
  // Opens the model files named; the SANE ones go to the SANE device, which is made anew when
  // they change. With m_mutex held; `dropped` is a SANE device to destroy once it is let go.
  int OpenModels(const ScanInitNames& names, std::shared_ptr<SaneScanner>& dropped);
  // What the SANE device of generation `generation` reports; an older one's reports are dropped.
  void SaneOpened(int generation, const ScannerModel& model);
  void SaneLost(int generation);
  void SanePressed(int generation, int status);
  // Makes the SANE device found meanwhile the open model; the device-change callback to call.
  DeviceChangeCallback TakeSaneModel();
  void RunSaneBatch(struct BatchPlan plan, std::shared_ptr<SaneScanner> sane, int source);
  // Writes what the open model answers into `output`, only when the scanner is ready.
  int AnswerFromModel(int* output, int (*answer)(const ScannerModel&));
  Feeder& FeederLocked();
  // The feeder, made on first use; it is never replaced and guards itself, so it is used unlocked.
  Feeder& TheFeeder();
  void StartControlChannel();
  void RunBatch(struct BatchPlan plan);
  void JoinBatches(bool finishedOnly);
  std::string NotifyScanRequest(int event);

  mutable std::mutex m_mutex;
  std::optional<ScannerModel> m_model;
  int m_source = 0;
  bool m_powerSaving = false;
  int m_powerTime = 15;
  ScanCallbacks m_callbacks;
  std::optional<ScanParam> m_param;
  AutoScanCallback m_autoScan = nullptr;
  DeviceChangeCallback m_deviceChange = nullptr;
  std::unique_ptr<Feeder> m_feeder;
  std::unique_ptr<ControlServer> m_server;
  std::vector<BatchThread> m_batches;
  std::atomic<bool> m_plugged{true};
  std::atomic<bool> m_scanning{false};
  std::atomic<bool> m_stopBatch{false};
  std::atomic<int> m_button{HLD_BUTTON_NONE};
  // The SANE device, when a SANE model was named; a batch holds it too while it runs.
  std::shared_ptr<SaneScanner> m_sane;
  std::optional<ScannerModel> m_saneModel;  // the open SANE device as a model
  bool m_saneActive = false;                // the open model is the SANE device's
  int m_saneGeneration = 0;
};

}  // namespace fenrowe
