// The program's configuration object: it owns the configuration library Brastel (its binding
// part), the preferences and the two text tables. It holds no job: every job file is read into
// the record of whoever asked (a scan job at its press, the settings window) and written back
// through one locked edit.
//
// Threads: the object is loaded and edited on the UI thread; job files are also read and
// written from the scan worker and the hardware layer's callback threads, one step at a time
// under the job-cache lock. Captions and messages may be read on any thread through GetUIText and
// FindErrorInfo; a text that a language change replaces stays allocated until the object is
// destroyed, so a pointer once read stays valid. m_UIText and m_ErrorInfo may be read
// directly on the UI thread, the only thread that reloads them.
//
// Ownership: every caption, message and the selected scanner name is allocated by Brastel with
// new[] and freed here with delete[], before Brastel is unloaded.
#pragma once

#include "ButtonCfg.h"
#include "CCfgDllHelper.h"
#include "JobRecordRules.h"
#include "PreferenceCfg.h"
#include "UIItemCfg.h"

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

// The on-screen languages the program offers (Windows LANGIDs); the first is the fallback.
inline constexpr int kLanguageIdCount = 10;
extern const int g_nLanguageIds[kLanguageIdCount];

class CCfgObject : public CCfgDllHelper {
 public:
  // The program's one instance, created on first use and destroyed by DeleteInstance.
  static CCfgObject* GetInstance();
  static void DeleteInstance();

  CCfgObject();
  ~CCfgObject();

  // Reads the job of button nButton (0..3) from the user's file into *record, for the one
  // caller that asked: nothing else holds it. A user's file that is there but cannot be read
  // is kept aside, replaced by the shipped default and told as STATUS_JOB_FILE_DAMAGED; the
  // default job is then the result. Settings out of range take the default job's (logged).
  // limits: the scanner model's, as far as the hardware layer can tell.
  int ReadButtonJob(int nButton, const JobLimits& limits, ButtonCfg* record);
  // For a window that edits a job record of its own. Reading loads the file at path into the library's job cache
  // and fills *record with destination nScanTo of it, or with the file's own destination when
  // nScanTo is -1. Writing first reads sourcePath into the cache again and then stores record
  // as its destination m_nScanTo into path with the cache's other five, so the file keeps its
  // other destinations whatever was loaded meanwhile; nothing is written when sourcePath
  // cannot be read. Each runs as one step that no other load or save of a job interleaves.
  int ReadJobFile(const std::string& path, int nScanTo, ButtonCfg* record);
  int WriteJobFile(const std::string& sourcePath, const std::string& path, const ButtonCfg& record);
  // Reads destination nScanTo of the job file at path, lets edit(ButtonCfg&) change it and
  // writes the file back with its other destinations, as one step that no other load or save
  // of a job interleaves; so what others saved meanwhile stays unless edit changes it. The
  // file's active destination becomes nScanTo when makeActive is set, else stays. Nothing is
  // written when the file cannot be read.
  int EditJobFile(const std::string& path, int nScanTo, bool makeActive, const std::function<void(ButtonCfg&)>& edit);

  int LoadPreference();
  int SavePreference();
  // A copy of the preferences without the scanner name (szSelectScannerName is null in it).
  PreferenceCfg GetPreference() const;
  // Takes every field but the scanner name.
  void SetPreference(const PreferenceCfg& values);
  std::u16string GetSelectedScannerName() const;
  void SetSelectedScannerName(const std::u16string& name);

  // Chooses the on-screen language (preferences, else the desktop's) and loads both tables
  // when they hold another language. 0, or -1 when a table was not loaded.
  int InitLanguage();
  int LoadUITextTable(int nLangId);
  int LoadErrorInfoTable(int nLangId);
  int GetUITextLangId() const;
  int GetErrorInfoLangId() const;

  // The caption of a slot, never null: "" for a slot without text or outside the table.
  const char16_t* GetUIText(int slot) const;
  // The first entry with nErrorCode, copied into *pInfo; false when there is none.
  bool FindErrorInfo(int nErrorCode, ErrorInfo* pInfo) const;
  // A copy of the whole status message table, for a walk on any thread.
  void CopyErrorInfo(ErrorInfo (&entries)[ERRORINFO_COUNT]) const;

  UIItemCfg m_UIText[UI_ITEM_SLOT_COUNT];
  ErrorInfo m_ErrorInfo[ERRORINFO_COUNT];

 private:
  template <typename Entry, char16_t* Entry::*Text, std::size_t Count, typename Fill>
  int LoadTable(int nLangId, int& nTableLangId, Entry (&table)[Count], const char* listName, Fill fill);
  void FreeTexts();
  // With the job-cache lock held.
  void SettleReadJob(const std::string& path, const std::string& defaults, const JobLimits& limits, ButtonCfg& record);

  // Held across the library calls that must follow each other on its one job cache.
  std::mutex m_JobCacheMutex;
  mutable std::mutex m_PreferenceMutex;
  PreferenceCfg m_PreferenceCfg;
  mutable std::shared_mutex m_TextMutex;
  int m_nUITextLangId = -1;
  int m_nErrorInfoLangId = -1;
  std::vector<char16_t*> m_vecReplacedTexts;
};
