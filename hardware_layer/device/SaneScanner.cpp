/*
 * Drives a SANE device through a helper process that it talks to line by line, on its own thread
 * alongside the batch calls a caller makes. The constructor starts Run, which switches between
 * Probe, which starts a fresh helper, lists devices and opens the first one matching a model, and
 * Poll, which reads sensors, reports button presses and notes paper. A scan is BeginBatch, then
 * NextFrame until it returns false, then EndBatch; while m_batch is set, Run only waits. m_io
 * serialises every exchange with the helper, m_mutex guards the device, the batch flag and the
 * sensor state, and m_pidMutex guards the helper pointer and pid the destructor may kill. The
 * opened, lost and pressed events are called after those locks are released.
 */
#include "device/SaneScanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstring>

#include "Fenrowe.h"
#include "sane/SaneChannel.h"
#include "sane/SaneHelper.h"
#include "support/LayerLog.h"

namespace fenrowe {

namespace channel = sane_channel;

namespace {
constexpr double kMmPerInch = 25.4;
// A backend may search the network for devices, and a scanner may warm its lamp up.
constexpr int kListMilliseconds = 60'000;
// Wait for an ordinary answer; starting a frame and each of its data messages may take up to the
// frame wait.
constexpr int kAnswerMilliseconds = 30'000;
constexpr int kFrameMilliseconds = 120'000;
// A frame is held whole until its page is written: an A3 colour page at 1200 dpi is 800 MB.
constexpr std::size_t kMaxFrameBytes = std::size_t{1} << 30;
// Frame format numbers as the frame header carries them; any other format is refused by ToRaster.
constexpr int kFrameGray = 0;
constexpr int kFrameRgb = 1;
// Button n maps to entry n - 1.
constexpr int kPressStatus[] = {HLD_BUTTON_1, HLD_BUTTON_2, HLD_BUTTON_3, HLD_BUTTON_4};

// Takes the status from an "error <status> <text>" answer; any other answer counts as the helper
// being gone.
int StatusOf(const std::vector<std::string>& answer) {
  if (answer.size() >= 2 && answer[0] == "error") return std::atoi(answer[1].c_str());
  return channel::kStatusHelperGone;
}

std::string Why(const std::vector<std::string>& answer) {
  return answer.size() >= 3 && answer[0] == "error" ? answer[2] : std::string("fenrowe-sane ended");
}

// The frame's rows as 8-bit RGB: SANE's grey and colour frames of 1, 8 or 16 bits.
bool ToRaster(const std::vector<std::uint8_t>& bytes, int format, int depth, int bytesPerLine, int pixels,
              double dpi, Raster& raster) {
  // Accepts grey at depth 1, 8 or 16 and RGB at depth 8 or 16.
  if ((format != kFrameGray && format != kFrameRgb) || (depth != 1 && depth != 8 && depth != 16)) return false;
  if (format == kFrameRgb && depth == 1) return false;
  // Lines come from the byte count, and a partial last line is dropped: 1000 bytes at 300 per line
  // give 3 lines.
  const int lines = bytesPerLine > 0 ? static_cast<int>(bytes.size() / static_cast<std::size_t>(bytesPerLine)) : 0;
  const int channels = format == kFrameRgb ? 3 : 1;
  // A line must hold pixels × channels × depth bits, rounded up to bytes: 2550 one-bit grey pixels
  // need 319 bytes.
  if (pixels <= 0 || lines <= 0 || bytesPerLine < (static_cast<long long>(pixels) * channels * depth + 7) / 8) return false;
  raster.Allocate(pixels, lines, 255);
  raster.dpiX = raster.dpiY = dpi;
  for (int y = 0; y < lines; ++y) {
    const std::uint8_t* in = bytes.data() + static_cast<std::size_t>(y) * bytesPerLine;
    std::uint8_t* out = raster.Row(y);
    // The common frames by rows: a page of colour at 300 dpi is some 25 MB.
    if (depth == 8 && channels == 3) {
      std::memcpy(out, in, static_cast<std::size_t>(pixels) * 3);
      continue;
    }
    if (depth == 8) {
      // A grey byte is copied into all three channels.
      for (int x = 0; x < pixels; ++x) out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
      continue;
    }
    for (int x = 0; x < pixels; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sample = x * channels + (channels == 3 ? c : 0);
        std::uint8_t value = 0;
        if (depth == 1) {
          // Bits run from the high bit first: sample 10 is bit 5 of byte 1.
          value = (in[sample / 8] >> (7 - sample % 8)) & 1 ? 0 : 255;  // 1 is black
        } else if (depth == 8) {
          value = in[sample];
        } else {
          std::uint16_t wide = 0;
          std::memcpy(&wide, in + sample * 2, 2);  // in the machine's byte order
          // Keeps the high byte of the 16-bit sample.
          value = static_cast<std::uint8_t>(wide >> 8);
        }
        out[x * 3 + c] = value;
      }
    }
  }
  return true;
}

// The offered resolution nearest at or above the one asked for, else the highest.
int DeviceResolution(const std::vector<int>& offered, int wanted) {
  // With 150 300 600 offered, 200 gives 300 and 1200 gives 600. offered is never empty, because
  // Build refuses a device without resolutions.
  const auto at = std::lower_bound(offered.begin(), offered.end(), wanted);
  return at != offered.end() ? *at : offered.back();
}
}  // namespace

SaneScanner::SaneScanner(std::vector<ScannerModel> models, std::string helperPath, Events events)
    : m_models(std::move(models)), m_helperPath(std::move(helperPath)), m_events(std::move(events)) {
  // Started last in the constructor, after every member Run uses has been set up.
  m_thread = std::thread(&SaneScanner::Run, this);
}

SaneScanner::~SaneScanner() {
  {
    std::lock_guard lock(m_mutex);
    // Set under m_mutex so Run's waits see it, then notified to wake them.
    m_stopping = true;
  }
  m_changed.notify_all();
  {
    std::lock_guard lock(m_pidMutex);
    // Still looking for devices: that is given up. An open device is closed by its helper.
    if (m_helperPid > 0 && !m_open.load()) kill(m_helperPid, SIGKILL);
  }
  m_thread.join();
}

void SaneScanner::SetHelper(std::unique_ptr<SaneHelper> helper) {
  std::lock_guard lock(m_pidMutex);
  m_helper = std::move(helper);
  // The pid is -1 without a helper, so the destructor kills nothing.
  m_helperPid = m_helper ? m_helper->Pid() : -1;
}

void SaneScanner::Run() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    if (m_batch) {
      // During a batch, the batch calls own the helper; Run waits until the batch ends or shutdown
      // starts.
      m_changed.wait(lock, [&] { return m_stopping || !m_batch; });
      continue;
    }
    // Released because Poll and Probe take m_mutex themselves.
    lock.unlock();
    // Poll's outcome is not used: an open device counts as open for this wait, and a lost one is
    // seen on the next turn through m_open.
    const bool open = m_open.load() ? (Poll(), true) : Probe();
    lock.lock();
    // Wakes early on shutdown or when a batch begins.
    m_changed.wait_for(lock, open ? std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval)
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(kRescanInterval),
                       [&] { return m_stopping || m_batch; });
  }
  lock.unlock();
  // Taken so no batch call is in the middle of an exchange when the device is closed.
  std::lock_guard io(m_io);
  if (m_helper) {
    std::vector<std::string> answer;
    Ask("close", answer, kAnswerMilliseconds);
  }
  SetHelper(nullptr);  // started by this thread: it must end before the thread does
}

// Every failure to send or receive leaves a made-up error answer, so StatusOf and Why work on it.
// An "error" answer from the helper also returns false.
bool SaneScanner::Ask(const std::string& request, std::vector<std::string>& answer, int timeoutMs) {
  answer.clear();
  if (!m_helper || !m_helper->Send(request) || !m_helper->Receive(answer, timeoutMs)) {
    answer = {"error", std::to_string(channel::kStatusHelperGone), "fenrowe-sane does not answer"};
    return false;
  }
  return !answer.empty() && answer[0] != "error";
}

bool SaneScanner::Probe() {
  std::string problem;
  bool opened = false;
  {
    // m_io is held through the whole search, so no other call talks to a helper being replaced.
    std::lock_guard io(m_io);
    // Every look is a new libsane: most backends find a USB device only when they start.
    SetHelper(nullptr);
    SetHelper(SaneHelper::Start(m_helperPath, problem));
    std::vector<SaneDeviceName> devices;
    std::vector<std::string> line;
    if (m_helper && m_helper->Send("list")) {
      // Device lines are read until the first line of another kind, or a timeout.
      while (m_helper->Receive(line, kListMilliseconds) && line[0] == "device" && line.size() == 5)
        devices.push_back({line[1], line[2], line[3], line[4]});
    }
    // With a helper running, this is the default reason; without one, Start's reason stays.
    if (m_helper && problem.empty()) problem = "no SANE device matches a model";
    // Models are the outer loop, so model order decides before device order. A failed open records
    // its reason and the next matching device is tried.
    for (const ScannerModel& file : m_models) {
      for (const SaneDeviceName& device : devices) {
        if (!sane_model::Matches(file.sanePattern, device)) continue;
        std::string why;
        if (OpenDevice(file, device, why)) {
          opened = true;
          break;
        }
        problem = "device " + device.name + ": " + why;
      }
      if (opened) break;
    }
    if (!opened) SetHelper(nullptr);
  }
  std::optional<ScannerModel> model;
  {
    std::lock_guard lock(m_mutex);
    if (opened) {
      model = m_device->model;
      m_lastProblem.clear();
    } else if (problem != m_lastProblem) {
      LayerLog::Printf(LOG_INFO, "SANE: %s; looking again every %lld s", problem.c_str(),
                       static_cast<long long>(kRescanInterval.count()));
      m_lastProblem = problem;
    }
  }
  if (model) {
    LayerLog::Printf(LOG_INFO, "SANE: opened %s as %s (%s)", m_deviceName.c_str(), model->folderName.c_str(),
                     model->name.c_str());
    // Set before the opened event, so Run polls from its next turn on.
    m_open = true;
    if (m_events.opened) m_events.opened(*model);
  }
  return opened;
}

bool SaneScanner::OpenDevice(const ScannerModel& file, const SaneDeviceName& device, std::string& why) {
  std::vector<std::string> answer;
  // An accepted open is followed by option lines and then an "end" line.
  if (!Ask("open\t" + device.name, answer, kListMilliseconds)) {
    why = Why(answer);
    return false;
  }
  std::vector<SaneOption> options;
  while (m_helper->Receive(answer, kAnswerMilliseconds) && answer[0] == "option") {
    answer.erase(answer.begin());
    // An option line that fails to parse is skipped, not fatal.
    if (auto option = sane_model::ParseOption(answer)) options.push_back(std::move(*option));
  }
  std::string error;
  auto model = sane_model::Build(file, device, options, error);
  // Even a model that builds is refused if the option list did not end with "end"; the device is
  // then closed.
  if (!model || answer.empty() || answer[0] != "end") {
    why = model ? std::string("its options could not be read") : error;
    Ask("close", answer, kAnswerMilliseconds);
    return false;
  }
  std::lock_guard lock(m_mutex);
  m_device = std::move(model);
  m_deviceName = device.name;
  // Cleared so the first poll compares each sensor against "0".
  m_sensorValues.clear();
  return true;
}

void SaneScanner::Poll() {
  std::vector<int> presses;
  bool lost = false;
  {
    std::lock_guard io(m_io);
    SaneControls controls;
    std::optional<std::pair<bool, int>> power;
    {
      std::lock_guard lock(m_mutex);
      // A batch may have begun between Run's check and this lock; its settings must not be
      // disturbed.
      if (!m_device || m_batch) return;
      controls = m_device->controls;
      // Takes a pending power request once; later polls send nothing until SetPowerSaving is
      // called again.
      power.swap(m_power);
    }
    std::vector<std::string> answer;
    if (power && !controls.powerOption.empty())
      Ask("set\t" + controls.powerOption + "\t" + std::to_string(power->first ? power->second : 0), answer,
          kAnswerMilliseconds);
    // Each sensor once a poll: some backends read all of them anew only after each was read.
    std::map<std::string, std::string> values;
    // All sensors are read before any comparison, and the first failure counts as losing the
    // device.
    for (const SaneSensor& sensor : controls.sensors) {
      if (!Ask("get\t" + sensor.option, answer, kAnswerMilliseconds) || answer.size() < 2) {
        lost = true;
        break;
      }
      values[sensor.option] = answer[1];
    }
    if (!lost && !controls.paperSensor.empty()) {
      lost = !Ask("get\t" + controls.paperSensor, answer, kAnswerMilliseconds) || answer.size() < 2;
      // Any value but "0" means paper is present.
      if (!lost) m_paper = answer[1] != "0";
    }
    if (lost) {
      Lose("a sensor could not be read (" + Why(answer) + ")");
    } else {
      std::lock_guard lock(m_mutex);
      for (const SaneSensor& sensor : controls.sensors) {
        const std::string& now = values[sensor.option];
        const auto before = m_sensorValues.find(sensor.option);
        const std::string was = before == m_sensorValues.end() ? std::string("0") : before->second;
        m_sensorValues[sensor.option] = now;
        if (now == was) continue;
        // A string value names the button. A numbered sensor presses only on a change from "0" to
        // another value, so 0 then 1 presses while 1 then 0 does not. Otherwise the value is the
        // button: `function` changing from "0" to "3" gives button 3.
        const int button = sensor.isString ? sane_model::ButtonOfName(now)
                           : sensor.button > 0 ? (now != "0" && was == "0" ? sensor.button : 0)
                                               : std::atoi(now.c_str());
        // Values outside 1 to 4, including 0, report nothing.
        if (button >= 1 && button <= 4) presses.push_back(kPressStatus[button - 1]);
      }
    }
  }
  if (lost && m_events.lost) m_events.lost();
  for (int status : presses) {
    if (m_events.pressed) m_events.pressed(status);
  }
}

void SaneScanner::Lose(const std::string& why) {
  // Runs with m_io held by its caller, so no exchange is in progress while the helper is dropped.
  LayerLog::Printf(LOG_WARN, "SANE: %s is gone: %s", m_deviceName.c_str(), why.c_str());
  SetHelper(nullptr);
  m_open = false;
  // With no sensor left to read, paper is assumed present.
  m_paper = true;
  std::lock_guard lock(m_mutex);
  m_device.reset();
  // Cleared so the next Probe logs its reason even if it matches the last one.
  m_lastProblem.clear();
}

void SaneScanner::SetPowerSaving(bool on, int minutes) {
  std::lock_guard lock(m_mutex);
  // Stored only; the next Poll sends it.
  m_power = std::make_pair(on, minutes);
}

std::string SaneScanner::StateText() const {
  std::lock_guard lock(m_mutex);
  std::string text = "sane device: " + (m_device ? m_deviceName : std::string("none open")) + "\n";
  if (m_device) {
    text += "sane sensors:";
    for (const SaneSensor& sensor : m_device->controls.sensors) text += " " + sensor.option;
    text += "\n";
  }
  return text;
}

bool SaneScanner::SetOption(const std::string& option, const std::string& value, std::string& readBack) {
  std::vector<std::string> answer;
  // The second field is the value the device actually took, which may differ from the one asked
  // for.
  if (!Ask("set\t" + option + "\t" + value, answer, kAnswerMilliseconds) || answer.size() < 2) {
    // The status stays in m_status, where NextFrame and EndBatch see it.
    m_status = StatusOf(answer);
    LayerLog::Printf(LOG_ERROR, "SANE: %s could not be set to %s: %s", option.c_str(), value.c_str(), Why(answer).c_str());
    return false;
  }
  readBack = answer[1];
  return true;
}

bool SaneScanner::BeginBatch(const ScanOptions& options, int source, std::string& error) {
  SaneModel device;
  {
    std::lock_guard lock(m_mutex);
    if (!m_device || m_batch) {
      error = m_device ? "a batch runs" : "the SANE device is not open";
      return false;
    }
    // Set before waking Run, so Run stops polling; the copy lets the settings below run without
    // m_mutex.
    m_batch = true;
    device = *m_device;
  }
  m_changed.notify_all();
  // Taken after the flag, so a Poll already running finishes its exchange first.
  std::lock_guard io(m_io);
  m_status = 0;
  m_frames = 0;
  m_originX = m_originY = 0;
  const SaneControls& controls = device.controls;
  std::string value;
  // A negative source becomes 0 and one past the end becomes the last; Sources leaves at least one
  // entry.
  const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(std::max(source, 0)), controls.sourceValues.size() - 1);
  m_flatbed = device.model.sources[index].kind == SourceKind::Flatbed;
  // An empty value means the device has no choice of source.
  bool set = controls.sourceValues[index].empty() || SetOption("source", controls.sourceValues[index], value);
  const std::string& mode = options.mode == kScanModeColor ? controls.modeColor : controls.modeGray;
  if (set && !mode.empty()) set = SetOption("mode", mode, value);
  m_dpi = DeviceResolution(device.model.resolutions, options.resolution);
  if (set && controls.hasResolution) {
    set = SetOption("resolution", std::to_string(static_cast<int>(m_dpi)), value);
    // The device's own read-back value wins over the one asked for.
    if (set) m_dpi = std::strtod(value.c_str(), nullptr);
  }
  // The area is asked for a little larger than the paper, as the backend rounds it; the page is
  // cut from the frame exactly where the backend says the frame lies.
  const double edges[4] = {std::floor(options.x1 * kMmPerInch), std::floor(options.y1 * kMmPerInch),
                           std::ceil(options.x2 * kMmPerInch), std::ceil(options.y2 * kMmPerInch)};
  const char* const names[4] = {"tl-x", "tl-y", "br-x", "br-y"};
  // Edges are whole millimetres, rounded outward: an x1 of 1 inch is 25.4 mm, sent as 25, and an
  // x2 of 8.5 inches is 215.9 mm, sent as 216.
  for (int i = 0; i < 4 && set && controls.hasGeometry; ++i) {
    set = SetOption(names[i], std::to_string(edges[i]), value);
    // The origin is what the device accepted, back in inches: 25 mm becomes about 0.984 inches.
    if (i == 0) m_originX = std::strtod(value.c_str(), nullptr) / kMmPerInch;
    if (i == 1) m_originY = std::strtod(value.c_str(), nullptr) / kMmPerInch;
  }
  // A refused setting leaves the batch without frames; it ends with the device's status.
  if (set && m_dpi <= 0) m_status = channel::kStatusIoError;
  // Returns true even when a setting failed; m_status then makes the first NextFrame return false.
  return true;
}

bool SaneScanner::NextFrame(SaneFrame& frame, const std::atomic<bool>& stop,
                            const std::function<void(int percent)>& progress) {
  std::lock_guard io(m_io);
  // A flatbed gives one frame a batch; an earlier error or a stop request also ends it.
  if (m_status != 0 || (m_flatbed && m_frames > 0) || stop.load()) return false;
  std::vector<std::string> answer;
  // A frame header has seven fields: "frame", then format, last, bytes per line, pixels, lines and
  // depth.
  if (!Ask("start", answer, kFrameMilliseconds) || answer[0] != "frame" || answer.size() != 7) {
    const int status = StatusOf(answer);
    // A feeder that ran empty after its pages ends the batch well.
    m_status = status == channel::kStatusNoDocs && m_frames > 0 ? channel::kStatusEof : status;
    // A "frame" answer of the wrong length counts as the helper being gone.
    if (answer[0] == "frame") m_status = channel::kStatusHelperGone;
    LayerLog::Printf(status == channel::kStatusNoDocs ? LOG_INFO : LOG_WARN, "SANE: no frame after %d: %s", m_frames,
                     Why(answer).c_str());
    return false;
  }
  frame.originX = m_originX;
  frame.originY = m_originY;
  if (!ReadFrame(answer, frame, stop, progress)) return false;
  ++m_frames;
  return true;
}

bool SaneScanner::ReadFrame(const std::vector<std::string>& header, SaneFrame& frame, const std::atomic<bool>& stop,
                            const std::function<void(int)>& progress) {
  const int format = std::atoi(header[1].c_str());
  const int last = std::atoi(header[2].c_str());
  const int bytesPerLine = std::atoi(header[3].c_str());
  const int pixels = std::atoi(header[4].c_str());
  const long long lines = std::atoll(header[5].c_str());
  const int depth = std::atoi(header[6].c_str());
  // A line count of zero or less means unknown; no memory is reserved and no progress is reported.
  const long long expected = lines > 0 ? lines * bytesPerLine : 0;
  std::vector<std::uint8_t> bytes;
  if (expected > 0) bytes.reserve(static_cast<std::size_t>(expected));
  bool cancelSent = false;
  std::vector<std::string> answer;
  for (;;) {
    // Cancel is sent once; reading goes on until the helper answers "cancelled" or ends the frame.
    if (stop.load() && !cancelSent) cancelSent = m_helper->Send("cancel");
    if (!m_helper->Receive(answer, kFrameMilliseconds)) answer = {"error", std::to_string(channel::kStatusHelperGone)};
    if (answer[0] == "data" && answer.size() == 2) {
      const std::size_t size = std::strtoull(answer[1].c_str(), nullptr, 10);
      // An empty chunk, an oversized chunk or a frame over kMaxFrameBytes breaks out of the loop,
      // which ends as the helper being gone.
      if (size == 0 || size > channel::kMaxDataBytes || bytes.size() + size > kMaxFrameBytes) break;
      bytes.resize(bytes.size() + size);
      if (!m_helper->ReceiveBytes(bytes.data() + bytes.size() - size, size, kFrameMilliseconds)) break;
      // Capped at 99 until eof: half the expected bytes report 50.
      if (expected > 0 && progress) progress(static_cast<int>(std::min<long long>(99, 100LL * bytes.size() / expected)));
      continue;
    }
    if (answer[0] == "cancelled") {
      m_status = channel::kStatusCancelled;
      return false;
    }
    if (answer[0] != "eof") {
      m_status = StatusOf(answer);
      LayerLog::Printf(LOG_WARN, "SANE: frame %d ended: %s", m_frames + 1, Why(answer).c_str());
      return false;
    }
    frame.raster = std::make_shared<Raster>();
    // Only frames marked as the last one are read; a frame that needs further passes is refused.
    if (last != 1 || !ToRaster(bytes, format, depth, bytesPerLine, pixels, m_dpi, *frame.raster)) {
      LayerLog::Printf(LOG_ERROR, "SANE: a frame of format %d, depth %d is not one this layer reads", format, depth);
      m_status = channel::kStatusIoError;
      return false;
    }
    return true;
  }
  m_status = channel::kStatusHelperGone;
  return false;
}

int SaneScanner::EndBatch() {
  bool lost = false;
  int status = 0;
  {
    std::lock_guard io(m_io);
    std::vector<std::string> answer;
    // No "end" is sent to a helper already known to be gone.
    if (m_status != channel::kStatusHelperGone) Ask("end", answer, kAnswerMilliseconds);
    status = m_status == channel::kStatusEof ? 0 : m_status;
    // A read failure or a lost helper closes the device; Run then looks for it again.
    lost = status == channel::kStatusIoError || status == channel::kStatusHelperGone;
    if (lost) Lose("a frame could not be read");
  }
  {
    std::lock_guard lock(m_mutex);
    // Cleared after m_io is released, then Run is woken to poll or probe again.
    m_batch = false;
  }
  m_changed.notify_all();
  if (lost && m_events.lost) m_events.lost();
  return status;
}

}  // namespace fenrowe
