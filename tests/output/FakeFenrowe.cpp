// A stand-in for the hardware layer with the two functions the output step calls. The name of
// a template is the template's own text (with "FAIL" the call fails and names nothing); the
// serial number advances by one each call. SendEmail records what it was given and answers
// what the test set. Tests reach the record through the extra FakeHld_* exports.
#include <string>

#include "Fenrowe.h"

namespace {

std::u16string g_lastAddress;
std::u16string g_lastFiles;
int g_emailCalls = 0;
int g_emailResult = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int BuildFileNameByTemplate(const char16_t* templ, int* serial,
                                                                   char16_t* name, unsigned char) {
  const std::u16string text = templ;
  if (serial) ++*serial;
  if (text == u"FAIL") return -1;
  text.copy(name, HLD_PATH_CHARS - 1);
  name[std::min<std::size_t>(text.size(), HLD_PATH_CHARS - 1)] = u'\0';
  return 0;
}

__attribute__((visibility("default"))) int SendEmail(const char16_t* address, const char16_t* files) {
  g_lastAddress = address ? address : u"(null)";
  g_lastFiles = files ? files : u"(null)";
  ++g_emailCalls;
  return g_emailResult;
}

__attribute__((visibility("default"))) const char16_t* FakeHld_LastEmailFiles() { return g_lastFiles.c_str(); }
__attribute__((visibility("default"))) const char16_t* FakeHld_LastEmailAddress() { return g_lastAddress.c_str(); }
__attribute__((visibility("default"))) int FakeHld_EmailCalls() { return g_emailCalls; }
__attribute__((visibility("default"))) void FakeHld_SetEmailResult(int result) { g_emailResult = result; }

}  // extern "C"
