// Names of page and output files. A final name is made from the job's file-name template
// through the hardware layer, with a "_%03d" counter against overwriting; it is always one path
// component inside the save folder. A temporary page name lies in the user's private temporary
// folder. One instance, reached through GetFileNamer.
//
// Threads: the hardware layer asks for the names of several pages at once, from threads of
// its own, and the output step and the deferred OCR run of other jobs name their outputs
// meanwhile; the reserved names are guarded, so no two files ever share one.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "ButtonCfg.h"
#include "output/core/IHardwareLayer.h"

class CFileNamer {
 public:
  // Folder (with or without its trailing "/") + the template's name + "." + extension, the
  // counter appended while a file of that name exists (unless the job's bOverWrite is set) or
  // while the running job was given that name already (always: overwriting means files of
  // earlier jobs, never the job's own pages, which may not be written yet). The name is the
  // job's from then on. The hardware layer may advance the job's nFileNameSN. The folder is
  // created when missing; with an empty folder the name is empty (the job's options settle the
  // folder, see JobOptions.h). The name stays reserved for owner (its job) until it is
  // released, whichever job asks next.
  std::u16string MakeOutputFileName(ButtonCfg& job, IHardwareLayer& hld, const std::u16string& folder,
                                    const std::u16string& extension, const void* owner = nullptr);
  // A name whose file was written, or not written after all, is free again.
  void ReleaseName(const std::u16string& path);
  // The job owner has ended: the names it was given become files of an earlier job, except
  // those in kept (an output still to be written).
  void ForgetJobNames(const void* owner = nullptr, const std::set<std::u16string>& kept = {});
  // A new page name "QL??????." + extension in the private temporary folder, created empty so
  // that no one else can take it; "" when it cannot be had.
  std::u16string MakeTempImageName(const std::u16string& extension = u"jpg") const;

  // The name as one safe path component: separators, ";" and control characters become "_".
  static std::u16string SafeNameComponent(const std::u16string& name);

 private:
  std::mutex m_mutex;
  // Every reserved name with the job it is reserved for.
  std::map<std::u16string, const void*> m_jobNames;
};

CFileNamer* GetFileNamer();
