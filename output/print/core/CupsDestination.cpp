/*
 * Wraps libcups queries about one destination on the thread's default connection. Open fetches the
 * named destination, and Info asks for its capabilities once and caches them. The media and
 * resolution queries all go through that cached info. The object owns both the cups_dest_t and the
 * cups_dinfo_t and frees them together in the destructor. The free functions report the thread's
 * last CUPS error, list destination names, and rewrite one destination's user defaults by loading,
 * editing and saving the whole destination list.
 */
#include "CupsDestination.h"

CupsError LastCupsError() {
  const char* text = cupsLastErrorString();
  // A null error text becomes an empty string, so callers can concatenate it without a check.
  return {static_cast<int>(cupsLastError()), text != nullptr ? text : ""};
}

bool ListCupsDestinations(std::vector<std::string>& names) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // A scheduler without queues answers "No destinations added." (not found): an empty list.
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
    return false;
  // Only entries without an instance are kept, so each queue is named once even when the user has
  // defined instances of it.
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  cupsFreeDests(count, dests);
  return true;
}

std::unique_ptr<CupsDestination> CupsDestination::Open(const std::string& name) {
  // For an empty name CUPS is never asked, so LastCupsError still holds whatever error came
  // before.
  if (name.empty()) return nullptr;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (dest == nullptr) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it; ownership of the destination
  // passes to the object here.
  return std::unique_ptr<CupsDestination>(new CupsDestination(dest));
}

CupsDestination::~CupsDestination() {
  // m_info stays null until Info succeeds, so it is freed only if it was ever fetched.
  if (m_info != nullptr) cupsFreeDestInfo(m_info);
  // The destination came from cupsGetNamedDest as a single entry, hence the count of 1.
  cupsFreeDests(1, m_dest);
}

cups_dinfo_t* CupsDestination::Info() {
  // A failed query leaves m_info null, so the next call asks CUPS again instead of keeping the
  // failure.
  if (m_info == nullptr) m_info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, m_dest);
  return m_info;
}

std::string CupsDestination::DeviceUri() const {
  const char* uri = cupsGetOption("device-uri", m_dest->num_options, m_dest->options);
  return uri != nullptr ? uri : "";
}

// libcups's own default media takes the user's "media" option but not the printer's default
// (a queue's PPD default paper, for one), which is what the job prints on.
bool CupsDestination::DefaultMedia(cups_size_t& size) {
  cups_dinfo_t* info = Info();
  if (info == nullptr) return false;
  // The name is chosen in this order: the user's "media" option, then a "PageSize" option, then
  // the printer's own "media" default. For example, with no media option but PageSize set, the
  // PageSize value is the one looked up.
  const char* chosen = cupsGetOption("media", m_dest->num_options, m_dest->options);
  if (chosen == nullptr) chosen = cupsGetOption("PageSize", m_dest->num_options, m_dest->options);
  if (chosen == nullptr) {
    ipp_attribute_t* printerDefault = cupsFindDestDefault(CUPS_HTTP_DEFAULT, m_dest, info, "media");
    if (printerDefault != nullptr) chosen = ippGetString(printerDefault, 0, nullptr);
  }
  // A name that CUPS cannot match to a size falls through to libcups's own default instead of
  // failing.
  if (chosen != nullptr &&
      cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, m_dest, info, chosen, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return true;
  // This is also the path taken when no name was found at all.
  return cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, m_dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
}

std::vector<cups_size_t> CupsDestination::Media() {
  std::vector<cups_size_t> media;
  cups_dinfo_t* info = Info();
  if (info == nullptr) return media;
  // Each index below the count is read, and one that fails is skipped, so the vector can be
  // shorter than the count.
  const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, m_dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, m_dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
      media.push_back(size);
  }
  return media;
}

std::string CupsDestination::MediaName(const cups_size_t& size) {
  cups_dinfo_t* info = Info();
  cups_size_t copy = size;  // libcups takes it without const
  const char* name = info != nullptr
                         ? cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, m_dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &copy)
                         : nullptr;
  if (name != nullptr) return name;
  // Queues made from a PPD give no localised names; the PPD's own name is the one users know.
  const pwg_media_t* pwg = pwgMediaForPWG(size.media);
  return pwg != nullptr && pwg->ppd != nullptr ? pwg->ppd : size.media;
}

int CupsDestination::Resolution() {
  cups_dinfo_t* info = Info();
  if (info == nullptr) return 0;
  ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, m_dest, info, "printer-resolution");
  // A missing default, or one that is not a resolution value, counts as none.
  if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return 0;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int xres = ippGetResolution(attr, 0, &yres, &units);
  // Dots per centimetre are converted with rounding: 118 becomes 118 × 2.54 + 0.5 = 300.22, which
  // truncates to 300. The vertical resolution is ignored.
  return units == IPP_RES_PER_CM ? static_cast<int>(xres * 2.54 + 0.5) : xres;
}

bool SetCupsUserDefaults(const std::string& name, int numOptions, const cups_option_t* options) {
  cups_dest_t* dests = nullptr;
  // The full list is loaded because cupsSetDests2 writes every destination back; editing one entry
  // and saving the whole list keeps the other destinations' options.
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, count, dests);
  if (dest == nullptr) {
    cupsFreeDests(count, dests);
    return false;
  }
  // The old options are dropped first, so the result holds exactly the given options rather than a
  // merge. With numOptions 0, the user's defaults for this destination are cleared.
  cupsFreeOptions(dest->num_options, dest->options);
  dest->num_options = 0;
  dest->options = nullptr;
  for (int i = 0; i < numOptions; ++i)
    dest->num_options = cupsAddOption(options[i].name, options[i].value, dest->num_options, &dest->options);
  // cupsSetDests2 returns 0 on success.
  const bool saved = cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
  cupsFreeDests(count, dests);
  return saved;
}
