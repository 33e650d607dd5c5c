// Names of page and output files. A final name is made from the job's file-name template
// through the hardware layer, with a "_%03d" counter against overwriting; it is always one path
// component inside the save folder. A temporary page name lies in the user's private temporary
// folder. No state: one instance, reached through GetFileNamer.
#pragma once

#include <string>

#include "ButtonCfg.h"
#include "output/core/IHardwareLayer.h"

class CFileNamer {
 public:
  // Folder (with or without its trailing "/") + the template's name + "." + extension, the
  // counter appended while a file of that name exists unless the job's bOverWrite is set. The
  // hardware layer may advance the job's nFileNameSN. The folder is created when missing; an
  // empty folder means the user's pictures folder; without one the name is empty.
  std::u16string MakeOutputFileName(ButtonCfg& job, IHardwareLayer& hld, const std::u16string& folder,
                                    const std::u16string& extension) const;
  // A new page name "QL??????.jpg" in the private temporary folder, created empty so that no
  // one else can take it; "" when it cannot be had.
  std::u16string MakeTempImageName() const;

  // The name as one safe path component: separators, ";" and control characters become "_".
  static std::u16string SafeNameComponent(const std::u16string& name);
};

CFileNamer* GetFileNamer();

// The job's save folder with its trailing "/": szSaveFolder, or the pictures folder when empty;
// "" when neither is known.
std::u16string SaveFolderOf(const ButtonCfg& job);
