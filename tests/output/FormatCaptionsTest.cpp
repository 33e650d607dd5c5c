/*
 * Checks CCfgFormatCaptions::Match against the captions of the installed Brastel library and its
 * shipped language files; the test is skipped when the library is not installed. Match returns the
 * slot from the given list whose caption equals the text exactly in any shipped language, or -1.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AppFolders.h"
#include "CCfgObject.h"
#include "app/core/CCfgFormatCaptions.h"
#include "OutputTestKit.h"
#include "MissingTool.h"

namespace {

// The captions as the program has them: the installed Brastel and its shipped language files.
class ShippedCaptions : public testing::Test {
 protected:
  void SetUp() override {
    SetAppFolder(U16(QUILLON_DIST_DIR));
    if (!std::filesystem::exists(GetBrastelLibraryPathA())) SKIP_WITHOUT_TOOL("Brastel.so is not installed");
    ASSERT_TRUE(CCfgObject::GetInstance()->GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
  }
  // Deleting the shared instance makes each test load the library and text tables afresh.
  void TearDown() override { CCfgObject::DeleteInstance(); }

  CCfgFormatCaptions captions;
};

TEST_F(ShippedCaptions, FindTheFormatOfAJobSavedInAnyShippedLanguage) {
  // The same captions must match under both loaded text tables, so the result does not depend on
  // the current language.
  for (const int language : {1033, 1036}) {
    ASSERT_EQ(CCfgObject::GetInstance()->LoadUITextTable(language), 0);
    for (const char16_t* caption : {u"Multi-page TIFF", u"Mehrseitiges TIFF", u"TIFF multipage"})
      EXPECT_EQ(captions.Match(caption, {kSlotFormatTiff, kSlotFormatMultiTiff}), kSlotFormatMultiTiff)
          << U8(caption) << " in language " << language;
    EXPECT_EQ(captions.Match(u"Keine", {kSlotCompressionNone, kSlotCompressionJpeg, kSlotCompressionLzw}),
              kSlotCompressionNone);
    EXPECT_EQ(captions.Match(u"TIFF", {kSlotFormatTiff, kSlotFormatMultiTiff}), kSlotFormatTiff);
    // Matching is case-sensitive, and empty text matches no slot.
    EXPECT_EQ(captions.Match(u"tiff", {kSlotFormatTiff, kSlotFormatMultiTiff}), -1) << "captions match exactly";
    EXPECT_EQ(captions.Match(u"", {kSlotFormatTiff, kSlotFormatMultiTiff}), -1);
  }
}

}  // namespace
