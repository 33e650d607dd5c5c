// Which pages an output holds, noted in the private temporary folder before the output is
// written and dropped once its pages are deleted. A run killed between the two leaves the note
// beside its pages, and the next start then tells the pages that are in a written output (the
// output is at its name, written after the note) from those that no output holds. A note
// whose output is not there, or older than the note, counts for nothing: at worst a page is
// kept twice, never lost.
#pragma once

#include <set>
#include <string>
#include <vector>

// Writes the note of output and its pages in the private folder; the note's path, "" when
// none could be written (the pages are then only ever kept).
std::string NotePagesOfOutput(const std::u16string& output, const std::vector<std::u16string>& pages);

// Whether name (no folder) is the name of such a note.
bool IsPageManifestName(const std::string& name);

// The names (no folder) of the pages of folder that the notes in folder place in a written
// output.
std::set<std::string> PagesInWrittenOutputs(const std::string& folder);
