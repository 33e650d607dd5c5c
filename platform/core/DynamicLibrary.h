// Run-time loading of shared libraries by path. Only the outside-library loader of the program
// calls these; nothing else touches dlopen or dlsym.
#pragma once

#include <string>

namespace dynlib {

// Loads the library at path with every symbol resolved now and kept local to it. Returns null
// on failure and fills *error with the system's message naming the path. A file that is not a
// regular ELF file, or whose segments do not lie within it (a library cut short), is refused
// before the system maps it.
void* Open(const std::string& path, std::string* error);
// The address of the exported symbol, or null when the library does not export it.
void* FindSymbol(void* handle, const char* name);
// Releases one reference to the library; false when the system refuses.
bool Close(void* handle);

}  // namespace dynlib
