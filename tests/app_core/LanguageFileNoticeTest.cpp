// The start tells the user when the chosen language's texts could not be read, and only then.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <string>

#include "ProfileFile.h"
#include "TempDir.h"
#include "TextConvert.h"
#include "app/core/LanguageFileNotice.h"

namespace {

constexpr int kGerman = 1031;
constexpr int kEnglish = 1033;

// A named pipe exists but is not a regular file. On failure the ASSERT leaves only this helper,
// not the test.
void Fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }

std::string ManyKeys() {
  std::string text = "[ROOT]\n";
  // Adds key lines until the text reaches twice kMaxProfileKeptBytes, so only part of it is kept
  // and the file counts as not read whole.
  for (std::size_t n = 0; text.size() < 2 * kMaxProfileKeptBytes; ++n) text += "K" + std::to_string(n) + "=v\n";
  return text;
}

TEST(LanguageFileNotice, NamesTheFileThatCouldNotBeReadAndWhatTheUserSeesInstead) {
  const struct {
    const char* name;
    int language;
    // Changes the freshly written files before the notice is asked for.
    void (*make)(const TempDir& dir);
    const char* notice;  // a part of it; null: no notice
  } cases[] = {
      {"both files read", kGerman, [](const TempDir&) {}, nullptr},
      {"the German file missing", kGerman, [](const TempDir& dir) { std::remove(dir.File("de-de.ini").c_str()); },
       nullptr},
      {"a FIFO for the German file", kGerman,
       [](const TempDir& dir) {
         // The file is removed first because mkfifo fails on a path that exists.
         std::remove(dir.File("de-de.ini").c_str());
         Fifo(dir.File("de-de.ini"));
       },
       "de-de.ini cannot be read (it is not a regular file, or too large): the texts are shown in English."},
      {"more keys than are kept", kGerman, [](const TempDir& dir) { dir.Write("de-de.ini", ManyKeys()); },
       "de-de.ini could not be read whole: some texts are missing."},
      {"a FIFO for the English file", kEnglish,
       [](const TempDir& dir) {
         std::remove(dir.File("en-us.ini").c_str());
         Fifo(dir.File("en-us.ini"));
       },
       "en-us.ini cannot be read (it is not a regular file, or too large): no texts can be shown."},
      {"no file at all", kGerman,
       [](const TempDir& dir) {
         // With both files gone, the notice names the chosen language's file, not the English one.
         std::remove(dir.File("de-de.ini").c_str());
         std::remove(dir.File("en-us.ini").c_str());
       },
       "de-de.ini is missing: no texts can be shown."},
  };
  // Each case gets a new folder whose two files hold one valid key, so only make decides what
  // differs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("de-de.ini", "[ROOT]\nFMT_PDF=PDF\n");
    dir.Write("en-us.ini", "[ROOT]\nFMT_PDF=PDF\n");
    c.make(dir);
    // The notice comes back wide and is converted to UTF-8 to compare it with the narrow expected
    // part.
    const std::string notice = WideToUtf8(LanguageFileNotice(c.language, dir.path().string() + "/").c_str());
    if (c.notice == nullptr) {
      // An empty notice means nothing is shown; this holds also when only the German file is
      // missing and the English one is read.
      EXPECT_EQ(notice, "");
    } else {
      // Only a part of the notice is checked; the whole notice is printed on failure.
      EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    }
  }
}

}  // namespace
