// One PDF from the given pages through the installed converter, bound as the program binds it.
//   bench_pdf <ReRuvevur2.so> <output.pdf> <page>...
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <ReRuvevur2.so> <output.pdf> <page>...\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto clear = reinterpret_cast<int (*)(int)>(dlsym(library, "ClearConvert"));
  auto add = reinterpret_cast<int (*)(const char*)>(dlsym(library, "AddFileToPDFList"));
  auto convert = reinterpret_cast<int (*)(const char*, int)>(dlsym(library, "ConvertToPDF"));
  if (!clear || !add || !convert) return 1;
  clear(1);
  for (int i = 3; i < argc; ++i) add(argv[i]);
  const int result = convert(argv[2], 85);
  dlclose(library);
  return result == 0 ? 0 : 1;
}
