// Settings files larger than any the program writes are refused before they are parsed.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "BrastelLibrary.h"
#include "FileSystem.h"
#include "JobFixture.h"
#include "SettingsLoaders.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

// Well-formed files of exactly size bytes, made up with blank lines between the root's elements,
// which the parser passes over quickly also in a sanitizer build.
std::string PaddedTo(std::string xml, std::size_t size) {
  xml.insert(xml.find(">\n<") + 2, std::string(size - xml.size(), '\n'));
  return xml;
}

std::string JobFileOfSize(std::size_t size) {
  return PaddedTo(JobXml("<cfg m_nScanTo=\"0\">", {61, 61, 61, 61, 61, 61}), size);
}

std::string PreferenceFileOfSize(std::size_t size) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cfg>\n    <e>model</e>\n";
  for (int i = 0; i < 6; ++i) xml += "    <e>1</e>\n";
  return PaddedTo(xml + "</cfg>\n", size);
}

struct Loader {
  const char* name;
  std::string (*file)(std::size_t size);
  int (*load)(const std::string& path);
};

// Names the case in test output instead of its bytes.
void PrintTo(const Loader& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<Loader> {
 protected:
  TempDir dir_;
};

TEST_P(FileSizeLimit, AFileAtTheLimitLoadsAndOneByteMoreIsRefused) {
  constexpr std::size_t limit = fs_util::kMaxSettingsFileBytes;
  static_assert(limit == 4 * 1024 * 1024);
  EXPECT_EQ(GetParam().load(dir_.Write("at.xml", GetParam().file(limit))), result::kOk);
  EXPECT_EQ(GetParam().load(dir_.Write("over.xml", GetParam().file(limit + 1))), result::kCfgNotParsed);
}

INSTANTIATE_TEST_SUITE_P(, FileSizeLimit,
                         ::testing::Values(Loader{"job", JobFileOfSize, LoadJob},
                                           Loader{"preference", PreferenceFileOfSize, LoadPreference}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FileSizeLimitLists, ScannerNameAndSavePathListsAboveTheLimitAreRefused) {
  TempDir dir;
  std::string names = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<List>\n    <Item>a</Item>\n</List>\n";
  names.insert(names.find("a</Item>"), std::string(fs_util::kMaxSettingsFileBytes, 'n'));
  const std::string path = dir.Write("names.xml", names);
  EXPECT_EQ(BrastelLibrary::Get().GetScannerNameCount(path.c_str()), result::kCfgNotParsed);
  std::vector<SaveFileItem> items(SAVEFILEITEM_MAX);
  items[0].szSavePath[0] = u'k';
  BrastelLibrary::Get().GetfileCfg(items.data(), path.c_str());
  EXPECT_EQ(items[0].szSavePath[0], u'k');  // nothing was read into the caller's array
}

}  // namespace
