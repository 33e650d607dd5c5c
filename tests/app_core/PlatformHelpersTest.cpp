/*
 * Tests the small platform helpers one at a time against real files, the running process and
 * temporary folders. The areas are folder creation, the version note read from built libraries,
 * temporary file names, locale-to-language ids, and parsing of the XDG user-dirs file. Further
 * tests cover copies between narrow and wide text, system error texts, the program's own path,
 * os-release names, system-account rules and login sessions. Most tests work inside a TempDir. The
 * account, session and OS-name tests compare a helper with what the system reports, so they hold
 * on any machine.
 */
#include "BuilderConfig.h"
#include "CodePageHelpers.h"
#include "DesktopLanguage.h"
#include "FileVersion.h"
#include "FolderTree.h"
#include "LoginSession.h"
#include "ModulePath.h"
#include "SystemText.h"
#include "TempDir.h"
#include "TempFiles.h"
#include "TextConvert.h"
#include "UserAccount.h"
#include "UserDirs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The helpers under test take UTF-16 paths, so each filesystem path is converted first.
std::u16string Wide(const fs::path& path) { return AnsiToWString(path.string()); }

TEST(FolderTree, CreatesEveryMissingLevel) {
  TempDir dir;
  const std::u16string path = Wide(dir.path() / "a" / "b" / "c");
  EXPECT_TRUE(CreateFolderTree(path));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  // A trailing separator is accepted, and the folders before it are still made.
  EXPECT_TRUE(CreateFolderTree(Wide(dir.path() / "x" / "y") + u"/"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
}

TEST(FolderTree, FailsBelowAFileAndWithoutASeparator) {
  TempDir dir;
  dir.Write("file", "x");
  // Fails because a regular file stands where a folder level must go.
  EXPECT_FALSE(CreateFolderTree(Wide(dir.path() / "file" / "sub")));
  // Relative names without a separator fail, as does an empty path below.
  EXPECT_FALSE(CreateFolderTree(u"relative"));
  // With true the last part counts as a file name, so a bare "page.jpg" leaves no folder to make
  // and the call fails.
  EXPECT_FALSE(EnsureFolderForPath(u"page.jpg", true));
  EXPECT_FALSE(EnsureFolderForPath(u"", false));
}

TEST(FolderTree, EnsureFolderForPathMakesTheFoldersOfAFile) {
  TempDir dir;
  EXPECT_TRUE(EnsureFolderForPath(Wide(dir.path() / "out" / "2024" / "page.jpg"), true));
  EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "2024"));
  // Only the folders are made; the file itself is not created.
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "2024" / "page.jpg"));
}

TEST(FileVersion, ReadsTheNoteThatTheBuildWrote) {
  char text[32] = "old";
  // The buffer starts as "old" so that the test can see it being overwritten.
  EXPECT_TRUE(GetFileVersionTextA(FAKE_OUTSIDE_PATH, text, sizeof text));
  EXPECT_STREQ(text, "V1.2.3.4");
  // Both start at 9 so that the test can see each of them written.
  std::uint32_t high = 9, low = 9;
  EXPECT_TRUE(GetFileVersion(AnsiToWString(FAKE_OUTSIDE_OLD_PATH).c_str(), high, low));
  EXPECT_EQ(high, 0x00010001u);
  EXPECT_EQ(low, 0x00090000u);
}

TEST(FileVersion, FilesWithoutTheNoteGiveNothing) {
  TempDir dir;
  // Three ways to lack the note: a built library without it, a text file that is not ELF, and a
  // path that does not exist.
  for (const std::string& path :
       {std::string(FAKE_OUTSIDE_NO_VERSION_PATH), dir.Write("plain.txt", "not elf"), dir.File("missing.so")}) {
    char text[32] = "old";
    EXPECT_FALSE(GetFileVersionTextW(AnsiToWString(path).c_str(), text, sizeof text)) << path;
    EXPECT_STREQ(text, "") << path;
    std::uint32_t high = 9, low = 9;
    EXPECT_FALSE(GetFileVersion(AnsiToWString(path).c_str(), high, low));
    // On failure the starting 9s must be replaced by 0.
    EXPECT_EQ(high + low, 0u);
  }
}

TEST(TempFiles, NamesAreUniqueFilesInAPrivateFolder) {
  char first[260];
  char second[260];
  ASSERT_TRUE(MakeTempFileNameA(first, sizeof first, ".jpg"));
  ASSERT_TRUE(MakeTempFileNameA(second, sizeof second, ".jpg"));
  EXPECT_STRNE(first, second);
  const fs::path path(first);
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(path.extension(), ".jpg");
  // rfind at position 0 tests that the name starts with "Zv".
  EXPECT_EQ(path.filename().string().rfind("Zv", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
  // Only the owner may enter the folder that holds the names.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // PrivateTempFolder gives the same folder, with a trailing slash.
  EXPECT_EQ(path.parent_path().string() + "/", temp_files::PrivateTempFolder());

  char16_t wide[260];
  ASSERT_TRUE(MakeTempFileNameW(wide, 260, u".tif"));
  EXPECT_TRUE(fs::is_regular_file(WideToAnsi(wide)));
  char tiny[8];
  // An 8-byte buffer cannot hold the folder and the name, so the call fails.
  EXPECT_FALSE(MakeTempFileNameA(tiny, sizeof tiny, nullptr));
  // The files live in the shared private folder, not in a TempDir, so they are removed here.
  fs::remove(first);
  fs::remove(second);
  fs::remove(WideToAnsi(wide));
}

TEST(TempFiles, TimeStampPathHasTheDateAndSuffix) {
  char16_t path[260];
  ASSERT_TRUE(MakeTimeStampTempPath(path, 260, u".pdf"));
  const std::string name = fs::path(WideToAnsi(path)).filename().string();
  // For example, eight characters, '_' at index 8, six more up to index 14, then ".pdf" from index
  // 15: 19 in all.
  ASSERT_EQ(name.size(), 19u) << name;
  EXPECT_EQ(name[8], '_');
  EXPECT_EQ(name.substr(15), ".pdf");
}

TEST(DesktopLanguage, LocalesMapOntoTheOfferedLanguages) {
  struct Case {
    const char* locale;
    int id;
  };
  // Encodings and @ modifiers are ignored, the territory chooses between the two Chinese ids, and
  // a bare "zh" takes the first. Locales with no offered language (C, POSIX, empty or junk) give
  // 0.
  for (const Case& c :
       {Case{"de_DE.UTF-8", 1031}, Case{"de_AT@euro", 1031}, Case{"en_GB.UTF-8", 1033}, Case{"zh_CN.UTF-8", 2052},
        Case{"zh_TW.UTF-8", 1028}, Case{"zh_HK", 1028}, Case{"zh", 2052}, Case{"ru_RU", 1049},
        Case{"ja_JP.eucJP", 1041}, Case{"pt_PT", 0}, Case{"C", 0}, Case{"POSIX", 0}, Case{"", 0}, Case{"dell", 0}}) {
    EXPECT_EQ(desktop_language::LanguageIdForLocale(c.locale), c.id) << c.locale;
  }
}

TEST(UserDirs, ValuesExpandHomeAndSkipComments) {
  // The commented line is skipped, "$HOME" is replaced by the given home, and an absolute value
  // comes back as written.
  const std::string content =
      "# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"/data/Bilder\"\n";
  EXPECT_EQ(user_dirs::ParseUserDirsValue(content, "XDG_PICTURES_DIR", "/home/u"), "/data/Bilder");
  EXPECT_EQ(user_dirs::ParseUserDirsValue(content, "XDG_DOCUMENTS_DIR", "/home/u"), "/home/u/Docs");
  EXPECT_EQ(user_dirs::ParseUserDirsValue(content, "XDG_MUSIC_DIR", "/home/u"), "");
  // A value that is neither absolute nor under $HOME gives the empty string.
  EXPECT_EQ(user_dirs::ParseUserDirsValue("XDG_PICTURES_DIR=\"relative\"", "XDG_PICTURES_DIR", "/h"), "");
  // PicturesFolder reads the real environment, so only that it is not empty can be checked.
  EXPECT_FALSE(user_dirs::PicturesFolder().empty());
}

TEST(CodePageHelpers, NewBuffersAndCopies) {
  // A length of 0 converts the whole string, a positive length only that many characters; the
  // caller frees the result with delete[].
  char16_t* whole = AnsiToWideNew("Scan", 0);
  EXPECT_EQ(std::u16string(whole), u"Scan");
  delete[] whole;
  char16_t* part = AnsiToWideNew("Scanner", 4);
  EXPECT_EQ(std::u16string(part), u"Scan");
  delete[] part;
  EXPECT_EQ(AnsiToWideNew(nullptr, 0), nullptr);
  // An empty wide string gives nullptr, not an empty buffer.
  EXPECT_EQ(WideToAnsiNew(u""), nullptr);

  char* copy = nullptr;
  // The length works as in AnsiToWideNew: 5 copies "Model", 0 the whole text, and a null source
  // leaves the pointer null.
  AssignNewCopyA(&copy, "Model-A", 5);
  EXPECT_STREQ(copy, "Model");
  AssignNewCopyA(&copy, "Model-B", 0);
  EXPECT_STREQ(copy, "Model-B");
  AssignNewCopyA(&copy, nullptr, 0);
  EXPECT_EQ(copy, nullptr);
}

TEST(SystemText, KnownCodesHaveAMessageAndUnknownOnesNone) {
  std::u16string text = u"old";
  EXPECT_GT(GetSystemErrorText(ENOENT, text), 0u);
  EXPECT_FALSE(text.empty());
  // An unknown code returns 0 and clears the text rather than leaving "old".
  EXPECT_EQ(GetSystemErrorText(99999, text), 0u);
  EXPECT_TRUE(text.empty());
}

TEST(ModulePath, FolderOfTheProgramEndsWithASlash) {
  const std::string folder = GetModuleFolderA();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The helpers are linked into the test program, so an address inside them resolves to the
  // executable itself.
  EXPECT_EQ(module_path::PathOfAddress(reinterpret_cast<const void*>(&GetModuleFolderA)),
            module_path::ExecutablePath());
}

TEST(ModulePath, TheOwnImageIsTheFileThatHoldsThisCode) {
  // The platform layer is linked into this test program.
  EXPECT_EQ(GetSelfModuleHandle(), module_path::ExecutablePath());
  EXPECT_FALSE(GetSelfModuleHandle().empty());
}

struct OsReleaseCase {
  const char* text;
  const char* name;
};

class SystemName : public testing::TestWithParam<OsReleaseCase> {};

// PRETTY_NAME is preferred over NAME, single or double quotes are stripped and escapes undone, and
// with neither key the result is "Linux".
TEST_P(SystemName, IsThePrettyNameElseTheName) { EXPECT_EQ(OsReleaseName(GetParam().text), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(
    OsRelease, SystemName,
    testing::Values(OsReleaseCase{"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                                  "Debian GNU/Linux 12 (bookworm)"},
                    OsReleaseCase{"ID=arch\nNAME=Arch\n", "Arch"},
                    OsReleaseCase{"PRETTY_NAME='Say \\\"hi\\\"'\n", "Say \"hi\""},
                    OsReleaseCase{"ID=x\n", "Linux"}));

TEST(SystemText, OsNameTextIsTheNameTheWidthAndTheKernelsNumbers) {
  char text[260] = "stale";
  ASSERT_TRUE(GetOSNameText(text, sizeof text));
  // The expected name comes from the os-release file the system has: /etc first, the /usr/lib copy
  // otherwise.
  const std::string name = OsReleaseName(ReadFile(fs::exists("/etc/os-release") ? "/etc/os-release"
                                                                                 : "/usr/lib/os-release"));
  EXPECT_EQ(std::string(text).rfind(name + " 64bit V", 0), 0u) << text;
  // The text ends with a space after the kernel's three version numbers.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(.* 64bit V\d+\.\d+\.\d+ )"))) << text;
  char small[4] = "old";
  // A 4-byte buffer is too small, so the call fails and leaves an empty string.
  EXPECT_FALSE(GetOSNameText(small, sizeof small));
  EXPECT_STREQ(small, "");
}

struct AccountCase {
  unsigned uid;
  const char* shell;
  bool bSystem;
};

class Accounts : public testing::TestWithParam<AccountCase> {};

TEST_P(Accounts, SystemAccountsByUserIdAndShell) {
  // With 1000 as the first user id, ids below it are system accounts, and so is any account with a
  // nologin or /bin/false shell; an empty shell does not make one.
  EXPECT_EQ(user_account::IsSystemAccount(GetParam().uid, GetParam().shell, 1000), GetParam().bSystem);
}

INSTANTIATE_TEST_SUITE_P(UidAndShell, Accounts,
                         testing::Values(AccountCase{0, "/bin/bash", true}, AccountCase{33, "/usr/sbin/nologin", true},
                                         AccountCase{999, "/bin/sh", true}, AccountCase{1000, "/bin/bash", false},
                                         AccountCase{1001, "", false}, AccountCase{1002, "/bin/false", true},
                                         AccountCase{1003, "/usr/sbin/nologin", true}));

TEST(UserAccount, TheProcessIsAServiceExactlyWhenItsAccountIsASystemOne) {
  // The effective user is judged by the same rule, with the system's own first user id.
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(IsServiceAccount(),
            user_account::IsSystemAccount(entry->pw_uid, entry->pw_shell, user_account::FirstUserId()));
}

TEST(LoginSession, OnlyAnActiveSessionOnTheMachinesSeatIsTheConsole) {
  // Empty and unknown session names are never the active console.
  EXPECT_FALSE(IsActiveConsoleSession(""));
  EXPECT_FALSE(IsActiveConsoleSession("no-such-session"));
  char* session = nullptr;
  if (sd_pid_get_session(0, &session) < 0) {
    EXPECT_FALSE(IsConsoleSession());
    return;
  }
  const bool bConsole = IsActiveConsoleSession(session);
  // sd_pid_get_session allocates the name, so it is released with free.
  std::free(session);
  EXPECT_EQ(IsConsoleSession(), bConsole);
}

}  // namespace
