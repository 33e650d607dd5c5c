// The user's lists of saved folders and applications (SavePathList.xml, SaveAppList.xml): a
// root "List" with one "Item" text per entry, UTF-8. Paths are narrow (ANSI).
#pragma once

#include <string>
#include <vector>

// 0, -55 (no document) or -56 (not written, logged; an existing file is then left as it was).
// An existing file is replaced as a whole, never written in place.
int SaveListToXml(const std::vector<std::u16string>& list, const char* path);
// 0, -50 (missing, not a regular file, larger than fs_util::kMaxSettingsFileBytes, nested
// deeper than xml_nesting::kMaxNesting or not parsed: the list is left as it was) or -51 (no root: the list is emptied). Every child
// element of the root counts, whatever its name; one without text gives an empty entry.
int LoadListFromXml(std::vector<std::u16string>& list, const char* path);
