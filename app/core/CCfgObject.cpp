/*
 * Implements the configuration object as a lazily created singleton over the configuration library
 * binding. Job files pass through the library's single job cache, so every job read, write or edit
 * holds m_JobCacheMutex across the library calls that must follow each other. Preferences are
 * guarded by their own mutex, and the object owns the scanner name pointer inside them. The two
 * text tables are swapped in whole under a shared mutex, and replaced texts are kept until
 * FreeTexts so that pointers handed out earlier stay valid.
 */
#include "CCfgObject.h"

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"
#include "DesktopLanguage.h"
#include "HandleStatusCode.h"
#include "JobFileRepair.h"
#include "JobRecordRules.h"
#include "TextConvert.h"
#include "UserCfgFiles.h"

#include <algorithm>


// The list IsOfferedLanguage checks; a language outside it is never loaded.
const int g_nLanguageIds[kLanguageIdCount] = {1033, 2052, 1028, 1031, 1036, 1041, 1042, 1043, 1045, 1049};

namespace {

// Used when neither the preference nor the desktop language is in the offered list.
constexpr int kFallbackLanguageId = 1033;

std::mutex g_instanceMutex;
CCfgObject* g_pInstance = nullptr;

bool IsOfferedLanguage(int nLangId) {
  return std::find(std::begin(g_nLanguageIds), std::end(g_nLanguageIds), nLangId) != std::end(g_nLanguageIds);
}

// Allocated with new[] so that the delete[] in FreeTexts and SetSelectedScannerName matches; an
// empty text gives a one-element array holding only the terminator.
char16_t* NewCopy(const std::u16string& text) {
  auto* copy = new char16_t[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = u'\0';
  return copy;
}

}  // namespace

CCfgObject* CCfgObject::GetInstance() {
  // The lock makes concurrent first calls create a single instance; a call after DeleteInstance
  // creates a fresh one.
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_pInstance == nullptr) {
    g_pInstance = new CCfgObject;
  }
  return g_pInstance;
}

void CCfgObject::DeleteInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // Deleting a null pointer does nothing, so a second DeleteInstance only resets the pointer
  // again.
  delete g_pInstance;
  g_pInstance = nullptr;
}

CCfgObject::CCfgObject() : m_UIText{}, m_ErrorInfo{}, m_PreferenceCfg{} {}

CCfgObject::~CCfgObject() { FreeTexts(); }

// Texts go highest index first, errors before captions, then the scanner name; the binding
// part, destroyed after this body, unloads the library that made them.
void CCfgObject::FreeTexts() {
  for (int i = ERRORINFO_COUNT - 1; i >= 0; --i) {
    delete[] m_ErrorInfo[i].szMessage;
    m_ErrorInfo[i].szMessage = nullptr;
  }
  for (int i = UI_ITEM_SLOT_COUNT - 1; i >= 0; --i) {
    delete[] m_UIText[i].szText;
    m_UIText[i].szText = nullptr;
  }
  delete[] m_PreferenceCfg.szSelectScannerName;
  m_PreferenceCfg.szSelectScannerName = nullptr;
  // Texts replaced by earlier language changes are freed last, once no table points at them.
  for (char16_t* text : m_vecReplacedTexts) {
    delete[] text;
  }
  m_vecReplacedTexts.clear();
}

int CCfgObject::ReadButtonJob(int nButton, const JobLimits& limits, ButtonCfg* record) {
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, nButton);
  const std::string defaults = GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, nButton);
  std::string keptAs;
  int result;
  {
    // The lock spans the read, the repair and the settling, so no other job load or save changes
    // the library's cache in between.
    std::lock_guard<std::mutex> cache(m_JobCacheMutex);
    result = GetHKCfg(record, path.c_str(), true);
    // Repair happens only when the read fails and the file is reported damaged. The damaged file
    // is kept aside, the read is retried, and if it still fails the default file itself is read
    // into record.
    if (result != 0 && job_file_repair::IsDamaged(path)) {
      keptAs = job_file_repair::KeepAside(path, defaults);
      result = GetHKCfg(record, path.c_str(), true);
      if (result != 0) result = GetHKCfg(record, defaults.c_str(), true);
    } else if (result == 0) {
      // Only a successful first read is checked against the limits; a repaired read is returned as
      // it is.
      SettleReadJob(path, defaults, limits, *record);
    }
  }
  // Told outside the lock: the status message reads the preferences and the tables.
  if (!keptAs.empty()) {
    // The message shows the user's path, then a line naming where the damaged file was kept.
    HandleStatusCode(STATUS_JOB_FILE_DAMAGED, AnsiToWString(path + "\nkept as " + keptAs));
  }
  return result;
}

// A setting out of range takes the default job's; the library's cache ends with the user's
// file again, so that a save keeps the file's other destinations.
void CCfgObject::SettleReadJob(const std::string& path, const std::string& defaults, const JobLimits& limits,
                               ButtonCfg& record) {
  // A dry run on a copy, with record as its own fallback, only to learn whether any setting is out
  // of range; an empty list leaves record and the cache untouched.
  if (ButtonCfg probe = record; SettleJobRecord(probe, record, limits).empty()) return;
  ButtonCfg fallback = record;
  // Loading the defaults with reload fills fallback with the default file's active destination and
  // leaves that file in the cache.
  if (GetHKCfg(&fallback, defaults.c_str(), true) != 0) return;
  fallback.m_nScanTo = record.m_nScanTo;
  ButtonCfg scratch = record;
  // The false call fetches the same destination as record from the cached defaults. The scratch
  // read then puts the user's file back in the cache. Any failure leaves record as it was read,
  // unsettled.
  if (GetHKCfg(&fallback, defaults.c_str(), false) != 0 || GetHKCfg(&scratch, path.c_str(), true) != 0) return;
  // The real pass: every out-of-range setting of record takes fallback's value, and each name
  // returned is logged.
  for (const std::string& name : SettleJobRecord(record, fallback, limits)) {
    LogLine(LOG_ERROR, "CCfgObject::ReadButtonJob %s: %s out of range, the default job's value is used", path.c_str(),
            name.c_str());
  }
}

int CCfgObject::ReadJobFile(const std::string& path, int nScanTo, ButtonCfg* record) {
  std::lock_guard<std::mutex> cache(m_JobCacheMutex);
  ButtonCfg scratch = *record;
  // This reload puts the file in the cache. With nScanTo at -1, its result, the file's active
  // destination, becomes *record even when the read failed.
  const int read = GetHKCfg(&scratch, path.c_str(), true);
  if (nScanTo < 0) {
    *record = scratch;
    return read;
  }
  record->m_nScanTo = nScanTo;
  // Otherwise the reloaded record is dropped and destination nScanTo is fetched from the cache
  // into *record. On a failed load, *record keeps its old fields except m_nScanTo.
  return read != 0 ? read : GetHKCfg(record, path.c_str(), false);
}

int CCfgObject::WriteJobFile(const std::string& sourcePath, const std::string& path, const ButtonCfg& record) {
  std::lock_guard<std::mutex> cache(m_JobCacheMutex);
  ButtonCfg scratch{};
  // Reloading sourcePath gives the cache that file's other destinations, which SetHKCfg writes
  // alongside record.
  if (const int read = GetHKCfg(&scratch, sourcePath.c_str(), true); read != 0) return read;
  return SetHKCfg(record, path.c_str());
}

int CCfgObject::EditJobFile(const std::string& path, int nScanTo, bool makeActive,
                            const std::function<void(ButtonCfg&)>& edit) {
  std::lock_guard<std::mutex> cache(m_JobCacheMutex);
  ButtonCfg record{};
  if (const int read = GetHKCfg(&record, path.c_str(), true); read != 0) return read;
  // Remembers the file's active destination so it can be restored after the store.
  const int active = record.m_nScanTo;
  record.m_nScanTo = nScanTo;
  if (const int fetched = GetHKCfg(&record, path.c_str(), false); fetched != 0) return fetched;
  edit(record);
  // Set again after edit, so an edit that changes m_nScanTo still stores destination nScanTo.
  record.m_nScanTo = nScanTo;
  if (const int stored = SetHKCfg(record, path.c_str()); stored != 0 || makeActive || active == nScanTo) return stored;
  // The library makes the destination it stores the active one: the file's own goes back.
  record.m_nScanTo = active;
  if (const int fetched = GetHKCfg(&record, path.c_str(), false); fetched != 0) return fetched;
  return SetHKCfg(record, path.c_str());
}

int CCfgObject::LoadPreference() {
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_PREFERENCE);
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  char16_t* const previousName = m_PreferenceCfg.szSelectScannerName;
  const int result = GetPreferenceCfg(&m_PreferenceCfg, path.c_str());
  // The library may keep the old name buffer or give a new one; the old buffer is freed only when
  // it was replaced, so the one still in use is never freed.
  if (m_PreferenceCfg.szSelectScannerName != previousName) {
    delete[] previousName;
  }
  return result;
}

int CCfgObject::SavePreference() {
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_PREFERENCE);
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  const int result = SetPreferenceCfg(&m_PreferenceCfg, path.c_str());
  if (result != 0) LogLine(LOG_ERROR, "CCfgObject::SavePreference %s not written (%d)", path.c_str(), result);
  return result;
}

PreferenceCfg CCfgObject::GetPreference() const {
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  PreferenceCfg copy = m_PreferenceCfg;
  // Nulled so that the caller never frees or holds the owned buffer past the lock.
  copy.szSelectScannerName = nullptr;
  return copy;
}

void CCfgObject::SetPreference(const PreferenceCfg& values) {
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  char16_t* const name = m_PreferenceCfg.szSelectScannerName;
  m_PreferenceCfg = values;
  // The owned name survives the bulk copy, so the name in values is ignored and never adopted.
  m_PreferenceCfg.szSelectScannerName = name;
}

std::u16string CCfgObject::GetSelectedScannerName() const {
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  const char16_t* name = m_PreferenceCfg.szSelectScannerName;
  return name != nullptr ? std::u16string(name) : std::u16string();
}

void CCfgObject::SetSelectedScannerName(const std::u16string& name) {
  // Allocated before the lock is taken, which keeps the locked part to the swap.
  char16_t* const copy = NewCopy(name);
  std::lock_guard<std::mutex> lock(m_PreferenceMutex);
  delete[] m_PreferenceCfg.szSelectScannerName;
  m_PreferenceCfg.szSelectScannerName = copy;
}

int CCfgObject::InitLanguage() {
  if (LoadPreference() != 0) {
    LogLine(LOG_ERROR, "没有找到Preference-lastSeting值");
  }
  PreferenceCfg preference = GetPreference();
  int nLangId = preference.nOSDLanguage;
  if (nLangId <= 0) {
    // A missing or zero preference takes the desktop's id, keeping its low 16 bits only.
    nLangId = desktop_language::SystemLanguageId() & 0xFFFF;
  }
  if (!IsOfferedLanguage(nLangId)) {
    // For example, a stored 2052 stays, while a desktop id outside the list becomes 1033.
    nLangId = kFallbackLanguageId;
  }
  // Saved only when the choice differs from what was read, as on a first start with no language
  // stored.
  if (nLangId != preference.nOSDLanguage) {
    preference.nOSDLanguage = nLangId;
    SetPreference(preference);
    SavePreference();
  }
  // Each table load returns 0 at once when the table already holds nLangId.
  if (LoadUITextTable(nLangId) != 0) {
    LogLine(LOG_ERROR, "没有找到ScannerBrastel值");
    return -1;
  }
  if (LoadErrorInfoTable(nLangId) != 0) {
    LogLine(LOG_ERROR, "没有找到ScannerError_EN值");
    return -1;
  }
  return 0;
}

// The library fills a copy of the table, which replaces the table under the lock, so that no
// reader sees a half-filled slot; every text it replaced is kept until destruction.
template <typename Entry, char16_t* Entry::*Text, std::size_t Count, typename Fill>
int CCfgObject::LoadTable(int nLangId, int& nTableLangId, Entry (&table)[Count], const char* listName, Fill fill) {
  Entry loaded[Count];
  {
    std::shared_lock<std::shared_mutex> lock(m_TextMutex);
    if (nLangId == nTableLangId) {
      return 0;
    }
    // The copy carries the old text pointers, so the library can fill every slot without readers
    // seeing partial work.
    std::copy(std::begin(table), std::end(table), loaded);
  }
  const std::string folder = GetBrastelFolderA();
  const std::string path = folder + listName;
  // The fill runs without any lock, so readers are not blocked while the library reads its file.
  const int result = fill(nLangId, folder.c_str(), loaded, path.c_str());
  std::unique_lock<std::shared_mutex> lock(m_TextMutex);
  for (std::size_t i = 0; i < Count; ++i) {
    char16_t* const previous = table[i].*Text;
    // A pointer the library left in place is not queued, so FreeTexts frees it once, from the
    // table only.
    if (previous != nullptr && previous != loaded[i].*Text) {
      m_vecReplacedTexts.push_back(previous);
    }
    table[i] = loaded[i];
  }
  // The filled contents are installed even on failure, but the language is marked -1 so that the
  // next call loads again.
  nTableLangId = result == 0 ? nLangId : -1;
  return result;
}

int CCfgObject::LoadUITextTable(int nLangId) {
  return LoadTable<UIItemCfg, &UIItemCfg::szText>(
      nLangId, m_nUITextLangId, m_UIText, "ScannerBrastel.xml",
      [this](int id, const char* folder, UIItemCfg* slots, const char* path) {
        return GetScannerBrastel(id, folder, slots, path);
      });
}

int CCfgObject::LoadErrorInfoTable(int nLangId) {
  return LoadTable<ErrorInfo, &ErrorInfo::szMessage>(
      nLangId, m_nErrorInfoLangId, m_ErrorInfo, "ErrorInfo.xml",
      [this](int id, const char* folder, ErrorInfo* entries, const char* path) {
        return GetScannerErrorCfg(id, folder, entries, path);
      });
}

int CCfgObject::GetUITextLangId() const {
  std::shared_lock<std::shared_mutex> lock(m_TextMutex);
  return m_nUITextLangId;
}

int CCfgObject::GetErrorInfoLangId() const {
  std::shared_lock<std::shared_mutex> lock(m_TextMutex);
  return m_nErrorInfoLangId;
}

const char16_t* CCfgObject::GetUIText(int slot) const {
  // Out-of-range slots are answered before the lock, with a static empty text.
  if (slot < 0 || slot >= UI_ITEM_SLOT_COUNT) {
    return u"";
  }
  std::shared_lock<std::shared_mutex> lock(m_TextMutex);
  const char16_t* text = m_UIText[slot].szText;
  // The pointer stays valid after the lock is released because replaced texts live until
  // destruction.
  return text != nullptr ? text : u"";
}

void CCfgObject::CopyErrorInfo(ErrorInfo (&entries)[ERRORINFO_COUNT]) const {
  std::shared_lock<std::shared_mutex> lock(m_TextMutex);
  // The copied entries share the message pointers, which stay valid until the object is destroyed.
  std::copy(std::begin(m_ErrorInfo), std::end(m_ErrorInfo), entries);
}

bool CCfgObject::FindErrorInfo(int nErrorCode, ErrorInfo* pInfo) const {
  std::shared_lock<std::shared_mutex> lock(m_TextMutex);
  for (const ErrorInfo& entry : m_ErrorInfo) {
    // A linear scan; the first matching entry wins when codes repeat.
    if (entry.nErrorCode == nErrorCode) {
      if (pInfo != nullptr) {
        *pInfo = entry;
      }
      return true;
    }
  }
  return false;
}
