// Pages that a run which ended before saving them (killed, say, while it recognised their text)
// left in its private temporary folder. The next start takes them out to where the user finds
// them, under names that say when they were scanned, and tells the user where they went; a
// running program's folder is never touched.
#pragma once

#include <string>
#include <vector>

// Moves every complete page of every dead run's private folder to the first of folders that
// takes it, as "Recovered_<yyyymmdd_hhmmss of the page>.<extension>" (the first free "_NNN"
// variant when taken). A page cut short (its writer ended while writing it: no output ever held
// it) is removed; a page no folder takes stays. The folders that are empty then go. Returns the
// detail of the notice to give (which folders hold how many pages, and where pages stay), ""
// when no page was left.
std::u16string RescueStrandedPages(const std::vector<std::u16string>& folders);

// Whether the image file at path is whole: a JPEG ends with its end marker, a PNG with its end
// chunk, a BMP is as long as its header says. A file of another kind counts as whole.
bool PageFileComplete(const std::string& path);
