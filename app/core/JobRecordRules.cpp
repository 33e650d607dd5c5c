/*
 * Settles a loaded job record field by field: a text longer than its limit, or a number outside
 * its range, is overwritten with the default record's value. The names of the overwritten fields
 * are collected in record order for the caller.
 */
#include "JobRecordRules.h"

#include <algorithm>
#include <iterator>


namespace {

bool Within(int value, int low, int high) { return value >= low && value <= high; }

template <std::size_t N>
void SettleText(char16_t (&text)[N], const char16_t (&fallback)[N], std::size_t maxChars, const char* name,
                std::vector<std::string>& settled) {
  // Length counts char16_t units up to the terminator, so a template of 128 units stays and one of
  // 129 is replaced whole by the default.
  if (std::char_traits<char16_t>::length(text) <= maxChars) return;
  // Copies the whole fallback array, terminator included; both arrays have the same size N, so
  // nothing is cut short.
  std::copy(std::begin(fallback), std::end(fallback), std::begin(text));
  settled.emplace_back(name);
}

void SettleInt(int32_t& value, int32_t fallback, bool valid, const char* name, std::vector<std::string>& settled) {
  if (valid) return;
  value = fallback;
  settled.emplace_back(name);
}

}  // namespace

// The ranges are those the settings window accepts.
std::vector<std::string> SettleJobRecord(ButtonCfg& job, const ButtonCfg& defaults, const JobLimits& limits) {
  std::vector<std::string> settled;
  SettleText(job.szFileNameTemplate, defaults.szFileNameTemplate, kMaxFileNameTemplateChars, "szFileNameTemplate",
             settled);
  SettleInt(job.nFileNameSN, defaults.nFileNameSN, Within(job.nFileNameSN, 0, 999999), "nFileNameSN", settled);
  // With a model count of, say, 12, nScanSize 0 to 11 is kept and 12 is replaced. An unknown count
  // of 0 allows 0 to 255.
  const int paperSizes = limits.paperSizeCount > 0 ? limits.paperSizeCount : kMaxPaperSizes;
  SettleInt(job.nScanSize, defaults.nScanSize, Within(job.nScanSize, 0, paperSizes - 1), "nScanSize", settled);
  // The upper bound matches the 16 bits that BuildScanParam keeps of the resolution.
  SettleInt(job.nScanResolution, defaults.nScanResolution, Within(job.nScanResolution, 1, 0xFFFF), "nScanResolution",
            settled);
  SettleInt(job.nBrightness, defaults.nBrightness, Within(job.nBrightness, -100, 100), "nBrightness", settled);
  SettleInt(job.nContrast, defaults.nContrast, Within(job.nContrast, -100, 100), "nContrast", settled);
  SettleInt(job.nThreshold, defaults.nThreshold, Within(job.nThreshold, 0, 255), "nThreshold", settled);
  return settled;
}
