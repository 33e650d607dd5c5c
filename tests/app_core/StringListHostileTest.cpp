// List files that would stop the start: nests deep enough to overflow the parser's stack or to
// take for ever, and paths that are no regular file. Each is refused at once and the caller's
// list stays as it was.
#include "ResultCodes.h"
#include "StringListFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using List = std::vector<std::u16string>;

std::string Nested(int depth) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<List>";
  for (int i = 0; i < depth; ++i) xml += "<Item>";
  xml += "/deep";
  for (int i = 0; i < depth; ++i) xml += "</Item>";
  return xml + "</List>\n";
}

TEST(StringListHostile, RefusedAtOnceKeepingTheList) {
  const std::pair<const char*, std::string (*)(const TempDir&)> cases[] = {
      {"60,000 nested items", [](const TempDir& d) { return d.Write("SavePathList.xml", Nested(60000)); }},
      {"200,000 nested items", [](const TempDir& d) { return d.Write("SavePathList.xml", Nested(200000)); }},
      {"FIFO",
       [](const TempDir& d) {
         const std::string path = d.File("SavePathList.xml");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       }},
      {"folder",
       [](const TempDir& d) {
         const std::string path = d.File("SavePathList.xml");
         std::filesystem::create_directory(path);
         return path;
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    List list = {u"kept"};
    EXPECT_EQ(LoadListFromXml(list, make(dir).c_str()), result::kCfgNotParsed);
    EXPECT_EQ(list, List{u"kept"});
  }
}

// The limit lies far beyond what a list needs: a list nested a few levels still loads.
TEST(StringListHostile, ModestNestingStillLoads) {
  TempDir dir;
  List list;
  ASSERT_EQ(LoadListFromXml(list, dir.Write("SavePathList.xml", Nested(100)).c_str()), result::kOk);
  EXPECT_EQ(list, List{u""});
}

}  // namespace
