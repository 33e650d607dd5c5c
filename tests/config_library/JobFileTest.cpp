/*
 * Tests the job settings file through the loaded library. SetHKCfg stores a ButtonCfg into the
 * destination named by its m_nScanTo within a file of six destinations. GetHKCfg with a path and 1
 * loads a file and fills the record from the destination named by the file's root. With an empty
 * path and 0, it reads one destination of what the last load left. The tests cover round trips,
 * the exact layout written, white space, the results of broken files, refused stores, whole-file
 * replacement, padding and cutting of settings, reserved fields and calls from several threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "BrastelLibrary.h"
#include "JobFixture.h"
#include "ResultCodes.h"
#include "TempDir.h"

namespace {

class JobFile : public ::testing::Test {
 protected:
  // Reads destination dest of the file loaded last, into a fresh record.
  std::unique_ptr<ButtonCfg> Read(int dest, int expected = result::kOk) {
    auto record = NewRecord();
    record->m_nScanTo = dest;
    // The empty path and 0 make GetHKCfg read what the last load left rather than a file;
    // m_nScanTo picks the destination.
    EXPECT_EQ(lib_.GetHKCfg(record.get(), "", 0), expected);
    return record;
  }

  // Flag 1 loads the file at path and fills record from the destination its root names.
  int Reload(ButtonCfg& record, const std::string& path) { return lib_.GetHKCfg(&record, path.c_str(), 1); }

  const BrastelLibrary& lib_ = BrastelLibrary::Get();
  TempDir dir_;
  // A path in the test's own directory.
  std::string job_ = dir_.File("Button_0_Cfg.xml");
};

TEST_F(JobFile, AllSixDestinationsRoundTrip) {
  // The first store comes before any load: the other destinations are written empty.
  for (int d = 0; d < kDestinationCount; ++d) {
    auto record = PositionRecord(d);
    SetText(record->szJobName, u"two   words");
    ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  }
  auto loaded = NewRecord();
  ASSERT_EQ(Reload(*loaded, job_), result::kOk);
  // The root keeps the index of the last destination stored, 5.
  EXPECT_EQ(loaded->m_nScanTo, 5);
  for (int d = 0; d < kDestinationCount; ++d) {
    auto expected = PositionRecord(d);
    SetText(expected->szJobName, u"two words");  // inner runs of white space read as one blank
    EXPECT_EQ(Differences(*Read(d), *expected), "") << "destination " << d;
  }
}

TEST_F(JobFile, FileLayout) {
  auto record = NewRecord();
  std::string empty = JobXml("<cfg m_nScanTo=\"0\">", {61, 61, 61, 61, 61, 61}, true, false);
  ASSERT_EQ(Reload(*record, dir_.Write("empty.xml", empty)), result::kOk);
  record->m_nScanTo = 2;
  record->m_nScanTo = 2;
  SetText(record->szJobName, u"a<b & \"c\"");
  record->nScanResolution = 300;
  // Destination 2 is written from the record, with <, & and the quotes escaped as entities.
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  std::string file = ReadFile(job_);
  EXPECT_TRUE(
      file.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cfg m_nScanTo=\"2\">\n"
                       "    <Folder>\n        <szJobName></szJobName>\n"));
  EXPECT_NE(file.find("    <Print>\n        <szJobName>a&lt;b &amp; &quot;c&quot;</szJobName>\n"
                      "        <szSaveFolder></szSaveFolder>\n"),
            std::string::npos);
  EXPECT_NE(file.find("        <nScanResolution>300</nScanResolution>\n"), std::string::npos);
  EXPECT_TRUE(file.ends_with("        <bColorMatch></bColorMatch>\n    </Application>\n</cfg>\n"));
  // Every destination holds the 61 settings in file order.
  std::size_t at = 0;
  for (const char* dest : kDestinationElements) {
    // Each search starts from the previous match, so the destinations and the settings within them
    // must appear in this order, not merely somewhere in the file.
    at = file.find(std::string("    <") + dest + ">\n", at);
    ASSERT_NE(at, std::string::npos) << dest;
    for (const char* name : kSettingNames) {
      at = file.find(std::string("        <") + name + ">", at);
      ASSERT_NE(at, std::string::npos) << dest << " " << name;
    }
  }
}

TEST_F(JobFile, ReadsByPositionAndCondensesWhiteSpace) {
  // Neither the root's name nor its attribute's name is checked, and the attribute value " 3x"
  // still reads as 3.
  std::string xml = JobXml("<job anything=\" 3x\">", {61, 61, 61, 61, 61, 61}, false);
  // A text of only blanks reads as empty; leading, trailing and inner white space, tabs and
  // newlines included, is condensed.
  xml.replace(xml.find("d3 s1"), 5, "  \t ");  // blanks only: an empty text
  xml.replace(xml.find("d3 s2"), 5, "\n  lead   and\ttrail ");
  xml.replace(xml.find("<job"), 0, "<!-- comment -->\n");
  // Gives every line a CRLF ending: the \r goes before each \n, which moves the \n to at + 1, so
  // the next search starts at at + 2.
  for (std::size_t at = xml.find('\n'); at != std::string::npos; at = xml.find('\n', at + 2)) xml.insert(at, "\r");
  auto record = NewRecord();
  // The folder held before is overwritten by the file's empty text, not kept.
  SetText(record->szSaveFolder, u"another button's folder");
  ASSERT_EQ(Reload(*record, dir_.Write("job.xml", xml)), result::kOk);
  EXPECT_EQ(record->m_nScanTo, 3);
  auto expected = PositionRecord(3);
  SetText(expected->szSaveFolder, u"");
  SetText(expected->szFileNameTemplate, u"lead and trail");
  EXPECT_EQ(Differences(*record, *expected), "");
}

TEST_F(JobFile, LoadResults) {
  // A file with more destinations or more settings than needed loads, and one with fewer is
  // refused although the root's index is still taken. An index past the six is refused as not
  // written, and a root without the attribute reads as index 0.
  struct Case {
    const char* name;
    std::string content;  // "" for no file at all
    int result;
    int scanTo;  // what GetHKCfg leaves in m_nScanTo (9 stands for the value held before)
  } cases[] = {
      {"missing", "", result::kCfgNotParsed, 9},
      {"not xml", "not < xml", result::kCfgNotParsed, 9},
      {"empty", " ", result::kCfgNotParsed, 9},
      {"no root", "<?xml version=\"1.0\" ?>\n<!-- nothing -->\n", result::kCfgNoRoot, 9},
      {"five destinations", JobXml("<cfg m_nScanTo=\"4\">", {61, 61, 61, 61, 61}), result::kCfgWrongCount, 4},
      {"seven destinations", JobXml("<cfg m_nScanTo=\"1\">", {61, 61, 61, 61, 61, 61, 61}), result::kOk, 1},
      {"index outside", JobXml("<cfg m_nScanTo=\"7\">", {61, 61, 61, 61, 61, 61}), result::kCfgNotWritten, 7},
      {"no root attribute", JobXml("<cfg>", {61, 61, 61, 61, 61, 61}), result::kOk, 0},
      {"short destination", JobXml("<cfg m_nScanTo=\"2\">", {61, 61, 60, 61, 61, 61}), result::kCfgWrongCount, 2},
      {"long destination", JobXml("<cfg m_nScanTo=\"2\">", {61, 61, 62, 61, 61, 61}), result::kOk, 2},
  };
  for (const auto& c : cases) {
    std::string path = dir_.File(std::string(c.name) + ".xml");
    // For the missing case nothing is written, so the path names no file.
    if (!c.content.empty()) dir_.Write(std::string(c.name) + ".xml", c.content);
    // Set the cached index to 9's stand-in first: a good file whose root says 9.
    auto before = NewRecord();
    Reload(*before, dir_.Write("nine.xml", JobXml("<cfg m_nScanTo=\"9\">", {61, 61, 61, 61, 61, 61})));
    auto record = PositionRecord(5);
    auto untouched = PositionRecord(5);
    EXPECT_EQ(Reload(*record, path), c.result) << c.name;
    EXPECT_EQ(record->m_nScanTo, c.scanTo) << c.name;
    if (c.result == result::kOk) {
      auto expected = PositionRecord(c.scanTo);
      EXPECT_EQ(Differences(*record, *expected), "") << c.name;
    } else {
      // On failure the settings must be as before, apart from m_nScanTo, which is checked above,
      // so it is copied back before the comparison.
      record->m_nScanTo = untouched->m_nScanTo;
      EXPECT_EQ(Differences(*record, *untouched), "") << c.name << ": settings changed";
    }
  }
}

TEST_F(JobFile, StoreLeavesTheFileAloneForAnIndexOutsideTheDestinations) {
  auto record = PositionRecord(1);
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  const std::string before = ReadFile(job_);
  // Both 6, one past the last destination, and -1 are refused, and the file stays byte for byte as
  // it was.
  for (int index : {6, -1}) {
    record->m_nScanTo = index;
    EXPECT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kCfgNotWritten);
  }
  EXPECT_EQ(ReadFile(job_), before);
  record->m_nScanTo = 0;
  // A path inside a folder that does not exist is refused as well.
  EXPECT_EQ(lib_.SetHKCfg(*record, dir_.File("no/such/folder.xml").c_str()), result::kCfgNotWritten);
}

// A reader that opened the file before a store still sees the whole old file: the new one
// replaces it instead of being written over it, and nothing is left beside it.
TEST_F(JobFile, StoreReplacesTheFileWhole) {
  auto record = PositionRecord(1);
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  ::chmod(job_.c_str(), 0640);
  const std::string before = ReadFile(job_);
  std::ifstream reader(job_, std::ios::binary);
  SetText(record->szJobName, u"changed");
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), before);
  EXPECT_NE(ReadFile(job_), before);
  struct stat st {};
  ASSERT_EQ(::stat(job_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(JobFile, StoreCompletesShortDestinationsAndDropsExtraSettings) {
  auto record = NewRecord();
  // Destination 1 has only 40 settings and destination 2 has 62.
  ASSERT_EQ(Reload(*record, dir_.Write("odd.xml", JobXml("<cfg m_nScanTo=\"0\">", {61, 40, 62, 61, 61, 61}))),
            result::kOk);
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  ASSERT_EQ(Reload(*record, job_), result::kOk);
  auto shortOne = Read(1);  // the 40 settings it had and empty texts after them
  auto expected = PositionRecord(1);
  // After the store fills out the short destination, the settings at positions 40 and above read
  // as empty texts and zero numbers.
  for (const auto& s : kTextSettings) {
    if (s.position >= 40) SetText((*expected).*s.field, u"");
  }
  for (const auto& s : kNumberSettings) {
    if (s.position >= 40) (*expected).*s.field = 0;
  }
  EXPECT_EQ(Differences(*shortOne, *expected), "");
  std::string file = ReadFile(job_);
  EXPECT_EQ(file.find("<s>"), std::string::npos);  // the 62nd setting is gone
}

TEST_F(JobFile, MissingFileAfterAGoodLoadKeepsTheIndexLoadedBefore) {
  auto record = NewRecord();
  ASSERT_EQ(Reload(*record, dir_.Write("good.xml", JobXml("<cfg m_nScanTo=\"3\">", {61, 61, 61, 61, 61, 61}))),
            result::kOk);
  record->m_nScanTo = 0;
  EXPECT_EQ(Reload(*record, dir_.File("gone.xml")), result::kCfgNotParsed);
  // The failed load puts back 3, the index of the good load, over the 0 set by hand.
  EXPECT_EQ(record->m_nScanTo, 3);
  Read(3, result::kCfgWrongCount);  // the lists were cleared by the failed load
}

TEST_F(JobFile, ReservedPartPassesUntouched) {
  auto record = PositionRecord(0);
  // The load leaves the reserved bytes and nReserved1 as the loaded record held them, 0x5A and 22,
  // whatever was stored.
  std::fill(std::begin(record->byReserved), std::end(record->byReserved), uint8_t{0xA5});
  record->nReserved1 = 11;
  ASSERT_EQ(lib_.SetHKCfg(*record, job_.c_str()), result::kOk);
  auto loaded = NewRecord();
  std::fill(std::begin(loaded->byReserved), std::end(loaded->byReserved), uint8_t{0x5A});
  loaded->nReserved1 = 22;
  ASSERT_EQ(Reload(*loaded, job_), result::kOk);
  EXPECT_EQ(loaded->nReserved1, 22);
  EXPECT_TRUE(
      std::all_of(std::begin(loaded->byReserved), std::end(loaded->byReserved), [](uint8_t b) { return b == 0x5A; }));
}

TEST_F(JobFile, LongTextsAreCutToTheField) {
  auto record = NewRecord();
  std::string xml = JobXml("<cfg m_nScanTo=\"0\">", {61, 61, 61, 61, 61, 61});
  // Setting 0 of destination 0, the job name, is given 400 characters and comes back cut to 255,
  // while the next setting is read whole.
  xml.replace(xml.find("d0 s0"), 5, std::string(400, 'j'));
  ASSERT_EQ(Reload(*record, dir_.Write("long.xml", xml)), result::kOk);
  EXPECT_EQ(std::u16string(record->szJobName), std::u16string(255, u'j'));
  EXPECT_EQ(std::u16string(record->szSaveFolder), u"d0 s1");
}

TEST_F(JobFile, CallsFromSeveralThreadsDoNotMix) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::string path = dir_.File("thread" + std::to_string(t) + ".xml");
      auto mine = PositionRecord(t);
      for (int i = 0; i < 40; ++i) {
        auto got = NewRecord();
        // Each thread stores and reloads its own file 40 times; a nonzero result or any difference
        // counts as one failure for that thread.
        if (lib_.SetHKCfg(*mine, path.c_str()) != 0 || lib_.GetHKCfg(got.get(), path.c_str(), 1) != 0 ||
            !Differences(*got, *mine).empty()) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread writes only its own slot, so the vector needs no lock.
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
