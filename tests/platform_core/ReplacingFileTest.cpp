#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <ostream>
#include <string>
#include <ctime>

#include "ReplacingFile.h"
#include "TempFiles.h"
#include "EndedWriter.h"
#include "SmallFileSystem.h"
#include "TempDir.h"

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

bool Replace(const std::string& target, const std::string& content, mode_t mode = 0600) {
  ReplacingFile file(target);
  if (!file.Open(mode)) return false;
  std::fwrite(content.data(), 1, content.size(), file.Stream());
  return file.Commit();
}

enum class Trouble { kNoInode, kFullDisk, kRoomForAPart, kReadOnly };

struct TroubleCase {
  const char* name;
  Trouble trouble;
  int blocks;
};

// Names the case in test output instead of its bytes.
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class ReplacingFileTrouble : public ::testing::TestWithParam<TroubleCase> {};

// Whatever goes wrong, the old file stays as it was and nothing else is left in its folder.
TEST_P(ReplacingFileTrouble, KeepsTheOldFileAndLeavesNothingBehind) {
  SmallFileSystem fs(GetParam().blocks, 16);
  REQUIRE_MOUNTED(fs);
  const std::string target = fs.File("settings.xml");
  const std::string old = "<old/>\n";
  ASSERT_TRUE(Replace(target, old));
  switch (GetParam().trouble) {
    case Trouble::kNoInode: fs.UseUpInodes(); break;
    case Trouble::kFullDisk: fs.FillDisk(); break;
    case Trouble::kRoomForAPart: break;
    case Trouble::kReadOnly: ASSERT_TRUE(fs.MakeReadOnly()); break;
  }
  const std::set<std::string> before = Names(fs.Folder());
  // Far more than the small disk holds, written in many pieces as a printer writes.
  std::string content;
  for (int line = 0; line < 20000; ++line) content += "    <line>" + std::to_string(line) + "</line>\n";
  EXPECT_FALSE(Replace(target, content));
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_EQ(Names(fs.Folder()), before);
}

INSTANTIATE_TEST_SUITE_P(, ReplacingFileTrouble,
                         ::testing::Values(TroubleCase{"no_free_inode", Trouble::kNoInode, 64},
                                           TroubleCase{"full_disk", Trouble::kFullDisk, 64},
                                           TroubleCase{"room_for_a_part", Trouble::kRoomForAPart, 16},
                                           TroubleCase{"read_only_folder", Trouble::kReadOnly, 64}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Only a file of the user's own lends the new file its permissions: what another user can put
// at the name (a link to a file of any mode, a file of theirs in a shared folder) lends nothing.
TEST(ReplacingFile, KeepsTheModeOfTheUsersOwnFileOnly) {
  struct Case {
    const char* what;
    mode_t mode;      // of the file at the target, or of what a link there names
    bool link;        // a symlink at the target
    bool otherUsers;  // the file belongs to another user (needs root to arrange)
    mode_t expected;
  };
  const Case cases[] = {
      {"own file", 0640, false, false, 0640},
      {"own file with set-id bits", 06755, false, false, 0755},
      {"link to a file open to all", 06777, true, false, 0600},
      {"another user's file", 0666, false, true, 0600},
  };
  const mode_t umask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUsers && ::geteuid() != 0) continue;
    TempDir dir;
    const std::string file = dir.Write("file", "old");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.otherUsers) {
      ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
    }
    std::string target = file;
    if (c.link) {
      target = dir.File("link");
      ASSERT_EQ(::symlink(file.c_str(), target.c_str()), 0);
    }
    ASSERT_TRUE(Replace(target, "new", 0600));
    EXPECT_EQ(ReadFile(target), "new");
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  ::umask(umask);
}

TEST(ReplacingFile, ANewFileTakesTheModeAskedForLessTheUmask) {
  TempDir dir;
  const mode_t umask = ::umask(022);
  ASSERT_TRUE(Replace(dir.File("out.pdf"), "new", 0666));
  ::umask(umask);
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("out.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(ReplacingFile, ReplacesASymlinkInsteadOfWritingThroughIt) {
  TempDir dir;
  const std::string outside = dir.Write("outside.txt", "keep");
  const std::string target = dir.File("link.xml");
  ASSERT_EQ(::symlink(outside.c_str(), target.c_str()), 0);
  ASSERT_TRUE(Replace(target, "new"));
  EXPECT_EQ(ReadFile(outside), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(ReplacingFile, AnUncommittedFileIsRemovedAndTheTargetKept) {
  TempDir dir;
  const std::string target = dir.Write("job.xml", "old");
  {
    ReplacingFile file(target, ".part");
    ASSERT_TRUE(file.Open(0600));
    EXPECT_TRUE(file.TemporaryPath().starts_with(target + "."));
    EXPECT_TRUE(file.TemporaryPath().ends_with(".part"));
    std::fputs("half", file.Stream());
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(Names(dir.path().string()), std::set<std::string>{"job.xml"});
}

TEST(ReplacingFile, AMissingFolderFailsWithItsError) {
  TempDir dir;
  ReplacingFile file(dir.File("no/such/file.xml"));
  EXPECT_FALSE(file.Open(0600));
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.Commit());
}

TEST(ReplacingFile, KeepingExistingFailsOnATakenNameAndLeavesItAsItWas) {
  TempDir dir;
  const std::string outside = dir.Write("outside.txt", "keep");
  const std::string file = dir.Write("scan.tif", "earlier");
  const std::string link = dir.File("scan_001.tif");
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  for (const std::string& target : {file, link}) {
    ReplacingFile output(target, ".part", ReplacingFile::Existing::kKeep);
    ASSERT_TRUE(output.Open(0600));
    std::fputs("new", output.Stream());
    EXPECT_FALSE(output.Commit()) << target;
    EXPECT_EQ(output.Error(), EEXIST) << target;
  }
  EXPECT_EQ(ReadFile(file), "earlier");
  EXPECT_EQ(ReadFile(outside), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Names(dir.path().string()), (std::set<std::string>{"outside.txt", "scan.tif", "scan_001.tif"}));

  ReplacingFile fresh(dir.File("scan_002.tif"), ".part", ReplacingFile::Existing::kKeep);
  ASSERT_TRUE(fresh.Open(0600));
  std::fputs("new", fresh.Stream());
  ASSERT_TRUE(fresh.Commit());
  EXPECT_EQ(ReadFile(dir.File("scan_002.tif")), "new");
}

TEST(ReplacingFile, ADetachedFileIsWrittenByNameAndMovedIntoPlace) {
  TempDir dir;
  ReplacingFile page(dir.File("scan.jpg"), ".part.jpg");
  ASSERT_TRUE(page.Open(0600));
  const std::string temporary = page.Detach();
  EXPECT_TRUE(temporary.ends_with(".part.jpg"));
  EXPECT_TRUE(page.TemporaryPath().empty());
  { std::ofstream(temporary) << "page"; }
  ASSERT_EQ(ReplacingFile::MoveIntoPlace(temporary, dir.File("scan.jpg"), ReplacingFile::Existing::kKeep), 0);
  EXPECT_EQ(ReadFile(dir.File("scan.jpg")), "page");
  EXPECT_EQ(Names(dir.path().string()), std::set<std::string>{"scan.jpg"});
}

// A library given a temporary name that its caller reserved writes that name itself: a file
// committed there stays under it for the caller to move, one discarded goes, and no second
// temporary name ever appears beside it.
TEST(ReplacingFile, ATargetThatIsATemporaryNameIsWrittenInPlace) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    TempDir dir;
    ReplacingFile reserve(dir.File("scan.pdf"), ReplacingFile::kTemporarySuffix, ReplacingFile::Existing::kKeep);
    ASSERT_TRUE(reserve.Open(0600));
    const std::string reserved = reserve.Detach();
    EXPECT_TRUE(ReplacingFile::IsTemporaryPath(reserved));
    EXPECT_FALSE(ReplacingFile::IsTemporaryPath(dir.File("scan.pdf")));
    const std::string name = std::filesystem::path(reserved).filename();
    {
      ReplacingFile library(reserved, ReplacingFile::kTemporarySuffix, ReplacingFile::Existing::kKeep);
      ASSERT_TRUE(library.Open(0666));
      EXPECT_EQ(library.TemporaryPath(), reserved);
      std::fputs("document", library.Stream());
      EXPECT_EQ(Names(dir.path().string()), std::set<std::string>{name});
      if (commit) {
        ASSERT_TRUE(library.Commit());
      }
    }
    EXPECT_EQ(Names(dir.path().string()), commit ? std::set<std::string>{name} : std::set<std::string>{});
    if (!commit) continue;
    EXPECT_EQ(ReadFile(reserved), "document");
    ASSERT_EQ(ReplacingFile::MoveIntoPlace(reserved, dir.File("scan.pdf"), ReplacingFile::Existing::kKeep), 0);
    EXPECT_EQ(Names(dir.path().string()), std::set<std::string>{"scan.pdf"});
  }
}

// Only what a writer of the program leaves behind goes, and only once that writer has ended (no
// one holds its private folder's lock): a running program's files and the user's own files of
// any likeness stay.
TEST(ReplacingFile, RemovesOnlyLeftoverTemporaryFilesOfTheSuffix) {
  TempDir dir;
  const std::string tmp = dir.File("tmp");
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  WithTempFolder inTmp(tmp);
  const std::string ended = StampOfAnEndedProcess();
  ASSERT_TRUE(writer_stamp::IsStamp(ended)) << ended;
  const WriterProcess runningWriter(WriterProcess::Kind::kRunning);
  const std::string running = runningWriter.Stamp();
  EXPECT_EQ(temp_files::StateOfWriter(running), temp_files::WriterState::kRuns);
  EXPECT_EQ(temp_files::StateOfWriter(ended), temp_files::WriterState::kGone);
  const std::string pidOnly = ended.substr(0, ended.find('-'));
  // A writer whose folder is elsewhere (another temporary folder, another mount namespace).
  const std::string unseen = "1-1";
  EXPECT_EQ(temp_files::StateOfWriter(unseen), temp_files::WriterState::kUnknown);
  for (const std::string& name : {"scan.pdf." + ended + "-123456.part", "scan_002.tif." + ended + "-000001.part",
                                  "a.b." + ended + "-999999.part", std::string("old.pdf.123456.part"),
                                  "old.pdf." + unseen + "-123456.part"})
    dir.Write(name, "half");
  // Unstamped names of an older version, and those of a writer that cannot be looked at, go
  // once they have not changed for a day.
  const struct timespec twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
  for (const std::string& name : {std::string("old.pdf.123456.part"), "old.pdf." + unseen + "-123456.part"})
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(name).c_str(), twoDaysAgo, 0), 0);
  const std::set<std::string> kept = {"scan.pdf",
                                      "tmp",
                                      "running.pdf." + running + "-123456.part",
                                      "recent.pdf.123456.part",
                                      "recent.pdf." + unseen + "-123456.part",
                                      "scan.pdf." + pidOnly + "-12345.part",
                                      "scan.pdf." + ended + "-1234567x.part",
                                      "scan.pdf.12a456.part",
                                      ".123456.part",
                                      "notes." + ended + "-123456.parts",
                                      "scan.jpg." + ended + "-123456.part.jpg",
                                      "link." + ended + "-123456.part",
                                      "dir." + ended + "-123456.part"};
  for (const std::string& name : kept)
    if (!name.starts_with("link.") && !name.starts_with("dir.") && name != "tmp") dir.Write(name, "mine");
  const std::string outside = dir.Write("outside.txt", "keep");
  ASSERT_EQ(::symlink(outside.c_str(), dir.File("link." + ended + "-123456.part").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("dir." + ended + "-123456.part").c_str(), 0700), 0);

  EXPECT_EQ(ReplacingFile::RemoveLeftovers(dir.path().string(), ".part"), 5);
  std::set<std::string> expected = kept;
  expected.insert("outside.txt");
  EXPECT_EQ(Names(dir.path().string()), expected);
  EXPECT_EQ(ReadFile(outside), "keep");
  EXPECT_EQ(ReplacingFile::RemoveLeftovers(dir.File("missing"), ".part"), 0);
}

// In a folder that several users save to, another user's files are theirs to clear up, however
// much they look like what a killed run of this user left.
TEST(ReplacingFile, LeavesAnotherUsersLeftoversAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string tmp = dir.File("tmp");
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  WithTempFolder inTmp(tmp);
  const std::string ended = StampOfAnEndedProcess();
  const std::string theirs = dir.Write("theirs.pdf." + ended + "-123456.part", "half");
  dir.Write("mine.pdf." + ended + "-123456.part", "half");
  ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
  EXPECT_EQ(ReplacingFile::RemoveLeftovers(dir.path().string(), ".part"), 1);
  EXPECT_EQ(Names(dir.path().string()), (std::set<std::string>{"theirs.pdf." + ended + "-123456.part", "tmp"}));
}

TEST(ReplacingFile, ATemporaryNameCarriesItsWriterAndNamesItsTarget) {
  TempDir dir;
  ReplacingFile file(dir.File("doc.txt"), ".part.txt");
  ASSERT_TRUE(file.Open(0600));
  const std::string name = std::filesystem::path(file.TemporaryPath()).filename();
  EXPECT_TRUE(name.starts_with("doc.txt." + writer_stamp::OfThisProcess() + "-")) << name;
  EXPECT_TRUE(ReplacingFile::IsTemporaryName(name, ".part.txt"));
  EXPECT_EQ(ReplacingFile::TargetName(name, ".part.txt"), "doc.txt");
  EXPECT_EQ(ReplacingFile::TargetName("doc.txt", ".part.txt"), "");
}

}  // namespace
