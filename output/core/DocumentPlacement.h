// How an outside library's document reaches its output name: the library writes to a name of
// this process's own beside the output (one the next start can tell from a running program's),
// and the synced document then takes the output's name, never replacing a file that appeared
// there meanwhile unless the job overwrites.
#pragma once

#include <string>

#include "platform/core/ReplacingFile.h"

// A new temporary name of this process's own beside path, reserved by an empty file there that
// the libraries write in place; "" when no file can be made in path's folder (errno tells why).
std::string ReserveNameBeside(const std::string& path);

// Gives the document at temporary the name path (copied in when it lies on another file
// system); with existing kKeep and path taken, or a folder at path, the first free "_NNN"
// variant of it. 0 or the errno; written is the name taken.
int MoveDocumentIntoPlace(const std::string& temporary, const std::string& path, ReplacingFile::Existing existing,
                          std::string& written);
