// The format and compression captions of every shipped language, built into the program from
// the shipped texts, so that what a job makes never depends on whether a language file can be
// read: a damaged, replaced or missing file still leaves a job saved in any shipped language
// with its format and compression.
#pragma once

#include <span>
#include <string>

// The first of slots, in the given order, that caption names in some shipped language; -1
// when it names none of them.
int MatchShippedCaption(const std::u16string& caption, std::span<const int> slots);
