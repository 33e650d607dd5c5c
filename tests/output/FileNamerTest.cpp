/*
 * Tests of the output file namer. A name is built from the job's template through the fixture's
 * hardware layer and placed inside the given save folder, which is created if missing. While that
 * name is taken, a counter suffix of the form _001 is added. A name handed to a job stays the
 * job's until ForgetJobNames, so tests call it between jobs. The last test covers temporary page
 * names, which are real files in a private folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "output/core/CFileNamer.h"
#include "OutputTestKit.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

class FileNames : public testing::Test {
 protected:
  // The folder is passed as UTF-16 text exactly as given, so tests can check how doubled or
  // missing separators are handled; the extension defaults to jpg.
  std::u16string Make(ButtonCfg& job, const std::string& folderText, const char16_t* extension = u"jpg") {
    return GetFileNamer()->MakeOutputFileName(job, hld, U16(folderText), extension);
  }
  // Writes one byte so the name is taken on disk, the way a written page would take it.
  static void Touch(const std::u16string& path) { std::ofstream(U8(path)) << "x"; }

  TestFolder folder;
  FakeHardwareLayer hld;
};

// Trace: the first call gives invoice.jpg; once it exists the next gives invoice_001.jpg, then
// invoice_002.jpg. Each of the three calls advances the job's serial number, so it ends at 3.
TEST_F(FileNames, CountsUpWhileTheNameIsTakenUnlessOverwriting) {
  const std::string save = folder.File("Scans") + "/";
  ButtonCfg job = JobBuilder().Folder(save).Template(u"invoice").Build();
  const std::u16string first = Make(job, save);
  EXPECT_EQ(U8(first), save + "invoice.jpg");
  Touch(first);
  const std::u16string second = Make(job, save);
  EXPECT_EQ(U8(second), save + "invoice_001.jpg");
  Touch(second);
  EXPECT_EQ(U8(Make(job, save)), save + "invoice_002.jpg");
  EXPECT_EQ(job.nFileNameSN, 3) << "the hardware layer advances the job's serial number";

  // This must come first: without it invoice.jpg would still be held by this job, and even with
  // overwriting the namer would not hand it out again.
  GetFileNamer()->ForgetJobNames();
  job.bOverWrite = 1;
  EXPECT_EQ(Make(job, save), first) << "a file of an earlier job is overwritten";
}

// Pages are named before they are written, several at once: a name handed out is the job's
// until the job ends, whether or not its file exists yet, also when overwriting is allowed.
TEST_F(FileNames, NoTwoPagesOfAJobShareANameThoughNoneIsWrittenYet) {
  // Each overwrite setting gets its own folder, so files from one pass cannot take names in the
  // other.
  for (const int overwrite : {0, 1}) {
    const std::string save = folder.File("job" + std::to_string(overwrite)) + "/";
    ButtonCfg job = JobBuilder().Folder(save).Template(u"Receipt").Build();
    job.bOverWrite = overwrite;
    fs::create_directories(save);
    // Without overwriting, this existing file pushes the first page to Receipt_001.jpg; with
    // overwriting, Receipt.jpg is handed out once and the other pages still get their own numbered
    // names.
    Touch(U16(save + "Receipt.jpg"));  // left by an earlier job
    std::vector<std::u16string> names;
    for (int page = 0; page < 4; ++page) names.push_back(Make(job, save));
    std::set<std::u16string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size()) << "overwrite " << overwrite;
    EXPECT_EQ(distinct.count(U16(save + "Receipt.jpg")), overwrite ? 1u : 0u) << "overwrite " << overwrite;
    EXPECT_EQ(distinct.count(U16(save + "Receipt_001.jpg")), 1u) << "overwrite " << overwrite;
    GetFileNamer()->ForgetJobNames();
    // After the job only files on disk count. No page was written, so only Receipt.jpg exists: the
    // result is Receipt.jpg when overwriting and Receipt_001.jpg when not.
    EXPECT_EQ(U8(Make(job, save)), save + (overwrite ? "Receipt.jpg" : "Receipt_001.jpg"))
        << "after the job its names are files like any other";
    // Clears the name just handed out so it cannot carry into the next pass.
    GetFileNamer()->ForgetJobNames();
  }
}

TEST_F(FileNames, ADanglingLinkCountsAsTaken) {
  ButtonCfg job = JobBuilder().Template(u"p").Build();
  // The link's target does not exist, so a check that follows links would find p.jpg free; the
  // namer still has to treat the name as taken.
  fs::create_symlink(folder.File("elsewhere.jpg"), folder.File("p.jpg"));
  // The job has no folder of its own, so the folder passed to Make is the one used.
  EXPECT_EQ(U8(Make(job, folder.File(""))), folder.File("p_001.jpg"));
}

TEST_F(FileNames, TheNameIsOneComponentInsideTheSaveFolder) {
  struct Case {
    std::u16string templ;
    std::string folderSuffix;
    std::string expectedName;
  };
  // Slashes, backslashes, semicolons and tabs in the template become underscores, so
  // "../../etc/evil" stays a single name, ".._.._etc_evil.jpg". A failed template call leaves an
  // empty stem, giving just ".jpg".
  const Case cases[] = {
      {u"plain", "/", "plain.jpg"},       {u"doubled", "//", "doubled.jpg"},  // folder and separator joined twice
      {u"no-slash", "", "no-slash.jpg"},  {u"../../etc/evil", "/", ".._.._etc_evil.jpg"},
      {u"a\\b;c\td", "/", "a_b_c_d.jpg"}, {u"FAIL", "/", ".jpg"},  // the template call failed: an empty name
  };
  const fs::path save = folder.Path() / "Save";
  for (const Case& c : cases) {
    ButtonCfg job = JobBuilder().Template(c.templ).Build();
    const fs::path made = U8(Make(job, save.string() + c.folderSuffix));
    EXPECT_EQ(made.parent_path(), save) << U8(c.templ);
    EXPECT_EQ(made.filename().string(), c.expectedName) << U8(c.templ);
  }
  // Save did not exist before the loop; the first call created it.
  EXPECT_TRUE(fs::is_directory(save));
  // An empty folder shows that no file was created at any of the names, and that no subfolder was
  // made from a template path.
  EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 0)
      << "nothing but the save folder itself is created";
}

TEST_F(FileNames, CreatesTheMissingSaveFolder) {
  ButtonCfg job = JobBuilder().Template(u"p").Build();
  const std::string deep = folder.File("a/b/c");
  // Three missing levels are created, and the extension argument replaces the default jpg.
  EXPECT_EQ(U8(Make(job, deep, u"tif")), deep + "/p.tif");
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(FileNames, TemporaryPagesAreNewFilesInAPrivateFolder) {
  const std::u16string a = GetFileNamer()->MakeTempImageName();
  const std::u16string b = GetFileNamer()->MakeTempImageName();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  for (const fs::path& page : {fs::path(U8(a)), fs::path(U8(b))}) {
    EXPECT_EQ(page.extension(), ".jpg");
    EXPECT_EQ(page.filename().string().substr(0, 2), "QL");
    // The file is created when the name is given out, so a second call cannot get the same name
    // back.
    EXPECT_TRUE(fs::is_regular_file(page)) << "the name is taken at once";
    struct stat st {};
    // The private folder must be mode 0700 and belong to the running user.
    ASSERT_EQ(::stat(page.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The page becomes an output, or is kept for the user, with the mode any file of the user gets.
    const mode_t umask = ::umask(022);
    ::umask(umask);
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    // With a umask of 022, for example, the page must have mode 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~umask);
    // Only the page is removed; the private folder stays for later calls.
    fs::remove(page);
  }
}

}  // namespace
