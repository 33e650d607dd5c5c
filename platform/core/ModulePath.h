// Where the running program's own file lives.
#pragma once

#include <string>

namespace module_path {

// Full path of the running executable (/proc/self/exe resolved), "" when it cannot be read.
std::string ExecutablePath();
// Full path of the loaded file (program or shared library) that holds the given address.
std::string PathOfAddress(const void* address);

}  // namespace module_path

// The program file's folder with its trailing "/", "" when the path cannot be read.
std::string GetModuleFolderA();
// The program's own image, by the path of the loaded file that holds this code: the program,
// or the shared library that this layer is linked into. "" when it cannot be read.
std::string GetSelfModuleHandle();
