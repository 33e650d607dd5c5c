/*
 * Checks where the program finds its folders, libraries and settings files. Paths are built from
 * the executable's folder, or from the temporary program folder a ProgramFolder sets up, and
 * builder values from the fake hardware layer can rename subfolders. GetMyCfgFilePathByType is the
 * entry point for settings files: for user types it first makes the per-user folder, named after
 * the login, and copies the shipped defaults into it. When the program's user folder is not the
 * user's alone, it falls back to one in the home.
 */
#include "AppFolders.h"
#include "EnvGuard.h"
#include "FakeHardwareLayer.h"
#include "ProgramFolder.h"
#include "UserCfgFiles.h"
#include "UserAccount.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The user folder with a trailing slash, as the paths GetMyCfgFilePathByType returns are built.
std::string UserFolder(const ProgramFolder& prog) { return prog.Path("HKCfg/" + GetUserFolderName() + "/"); }

TEST(AppFolders, ProgramFolderIsTheExecutablesFolder) {
  // InitAppFolders overwrites the global program folder, so it is saved and put back for the tests
  // that follow.
  const std::u16string saved = g_strAppFolder;
  InitAppFolders();
  const std::string folder = GetAppFolderA();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The test binary itself sits in the folder found.
  EXPECT_TRUE(fs::exists(folder + "app_core_tests"));
  EXPECT_EQ(g_strImageFolder, g_strAppFolder + u"HKUIImg/");
  g_strAppFolder = saved;
}

TEST(AppFolders, LibraryAndDataPlacesFollowTheBuilderValues) {
  ProgramFolder prog;
  // An empty relative path gives the program folder with its trailing slash.
  const std::string base = prog.Path("");
  EXPECT_EQ(GetHLDLibraryPathA(), base + "HLD/Fenrowe.so");
  EXPECT_EQ(GetBrastelLibraryPathA(), base + "Brastel/Brastel.so");
  EXPECT_EQ(GetOCREngineLibraryPathA(), base + "OCR Engine/ZvOCRSDK_Core.so");
  EXPECT_EQ(GetConvertLibraryPathA(), base + "ReRuvevur2.so");
  EXPECT_EQ(GetModelFolder(), AnsiToWString(base + "HLD/MLD/"));

  FakeHardwareLayer hld;
  hld.SetBuilderValue("PathBrastel", "Cfg");
  // A library name that climbs out of the folder is ignored: the expected path below keeps
  // Brastel.so.
  hld.SetBuilderValue("HKCfgDll", "../../evil.so");
  hld.SetBuilderValue("PathMLD", "Models");
  // UTF-8 bytes in a builder value come out as the matching UTF-16 character.
  hld.SetBuilderValue("PathHKUIImg", "Skin\xc3\xa9");
  EXPECT_EQ(GetBrastelLibraryPathA(), base + "Cfg/Brastel.so");
  EXPECT_EQ(GetModelFolder(), AnsiToWString(base + "Models/"));
  // The image folder follows the builder value only once ApplyBuilderImageFolder is called.
  ApplyBuilderImageFolder();
  EXPECT_EQ(GetImageFolder(), AnsiToWString(base) + u"Skin\u00e9/");
}

TEST(UserCfgFiles, FirstUseMakesAPrivateFolderWithTheDefaults) {
  ProgramFolder prog;
  const std::string path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, 2);
  const std::string user = UserFolder(prog);
  EXPECT_EQ(path, user + "Button_2_Cfg.xml");
  struct stat st {};
  ASSERT_EQ(::stat(user.c_str(), &st), 0);
  // Only the owner may read, write or enter the new folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(user + "Preference.xml"), ReadFile(prog.Path("HKCfg/Preference.xml")));
  for (int button = 0; button < 4; ++button) {
    EXPECT_EQ(ReadFile(user + "Button_" + std::to_string(button) + "_Cfg.xml"),
              ReadFile(prog.Path("HKCfg/Button_" + std::to_string(button) + "_Cfg_Def.xml")));
  }
}

TEST(UserCfgFiles, EachTypeNamesItsFile) {
  ProgramFolder prog;
  const std::string cfg = prog.Path("HKCfg/");
  const std::string user = UserFolder(prog);
  struct Case {
    int type;
    int button;
    std::string expected;
  };
  for (const Case& c :
       {Case{CFG_FILE_DEF_BUTTON, 3, cfg + "Button_3_Cfg_Def.xml"},
        Case{CFG_FILE_PREFERENCE, 0, user + "Preference.xml"}, Case{CFG_FILE_APP_LIST, 0, user + "SaveAppList.xml"},
        Case{CFG_FILE_PATH_LIST, 0, user + "SavePathList.xml"}, Case{CFG_FILE_BUTTON, 1, user + "Button_1_Cfg.xml"},
        Case{5, 0, cfg}, Case{14, 0, user}}) {
    EXPECT_EQ(GetMyCfgFilePathByType(c.type, c.button), c.expected) << c.type;
  }
}

TEST(UserCfgFiles, DefaultTypeNeverMakesTheUserFolder) {
  ProgramFolder prog;
  GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, 0);
  // Neither the default type nor type 3 creates the user folder.
  GetMyCfgFilePathByType(3, 0);
  EXPECT_FALSE(fs::exists(UserFolder(prog)));
}

// Once the user folder exists, a missing button file is not recopied and a changed default does
// not replace the user's preference.
TEST(UserCfgFiles, AnExistingUserFolderIsNeverCompleted) {
  ProgramFolder prog;
  const std::string user = UserFolder(prog);
  GetMyCfgFilePathByType(CFG_FILE_PREFERENCE);
  fs::remove(user + "Button_2_Cfg.xml");
  prog.Write("HKCfg/Preference.xml", "changed default");
  EXPECT_EQ(GetMyCfgFilePathByType(CFG_FILE_BUTTON, 2), user + "Button_2_Cfg.xml");
  EXPECT_FALSE(fs::exists(user + "Button_2_Cfg.xml"));
  EXPECT_NE(ReadFile(user + "Preference.xml"), "changed default");
}

// A folder in the program's settings folder that someone else could plant files in, or read, is
// never used: the user's settings go to the home folder instead, and the user is told once.
TEST(UserCfgFiles, AFolderThatIsNotTheUsersAloneGivesWayToOneInTheHome) {
  struct Case {
    const char* what;
    std::function<void(const std::string& user, const std::string& elsewhere)> make;
    bool needsRoot;
  };
  const Case cases[] = {
      {"a link to another folder", [](const std::string& user, const std::string& elsewhere) {
         fs::create_directory_symlink(elsewhere, user);
       }, false},
      {"a folder its group may write to", [](const std::string& user, const std::string&) {
         fs::create_directory(user);
         fs::permissions(user, fs::perms::owner_all | fs::perms::group_all);
       }, false},
      {"another user's folder", [](const std::string& user, const std::string&) {
         fs::create_directory(user);
         ASSERT_EQ(::chown(user.c_str(), 12345, 12345), 0);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can hand a folder to another user
    ProgramFolder prog;
    TempDir home;
    // HOME points to a temporary folder, so the fallback is made there and not in the real home.
    EnvGuard homeVariable("HOME", home.path().c_str());
    const std::string user = UserFolder(prog);
    const std::string elsewhere = prog.Path("elsewhere");
    fs::create_directories(elsewhere);
    // The path without its trailing slash, since a link or folder is created at that name.
    c.make(user.substr(0, user.size() - 1), elsewhere);
    const std::string mine = home.File(".config/Quillon/");

    EXPECT_EQ(GetMyCfgFilePathByType(CFG_FILE_BUTTON, 0), mine + "Button_0_Cfg.xml");
    EXPECT_EQ(TakeSettingsFolderNotice(), home.File(".config/Quillon"));
    EXPECT_EQ(TakeSettingsFolderNotice(), "") << "told once";
    EXPECT_EQ(ReadFile(mine + "Button_0_Cfg.xml"), ReadFile(prog.Path("HKCfg/Button_0_Cfg_Def.xml")));
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing was written through the link into the folder it points to.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(GetMyCfgFilePathByType(CFG_FILE_PREFERENCE), mine + "Preference.xml");
    EXPECT_EQ(TakeSettingsFolderNotice(), "") << "a folder that is there is no news";

    // A home folder made group-writable afterwards is refused as well, and the call returns an
    // empty path.
    fs::permissions(mine, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(GetMyCfgFilePathByType(CFG_FILE_PREFERENCE), "") << "nor is the home's used when others may write to it";
  }
}

TEST(UserCfgFiles, ConfigurationFolderFromTheBuilderValue) {
  ProgramFolder prog;
  FakeHardwareLayer hld;
  struct Case {
    const char* value;
    const char* folder;
  };
  fs::create_directories(prog.Path("MyCfg"));
  for (const Case& c :
       {Case{"", "HKCfg/"}, Case{"MyCfg", "MyCfg/"}, Case{"../HKCfg", "HKCfg/"}, Case{"/tmp", "HKCfg/"}}) {
    hld.SetBuilderValue("PathHKCfg", c.value);
    EXPECT_EQ(GetMyCfgFilePathByType(CFG_FILE_DEF_BUTTON, 1), prog.Path(std::string(c.folder) + "Button_1_Cfg_Def.xml"))
        << c.value;
  }
}

TEST(UserCfgFiles, UserFolderIsNamedAfterTheLoginOrElseTheUserId) {
  const std::string login = user_account::LoginName();
  ASSERT_FALSE(login.empty());
  EXPECT_EQ(GetUserFolderName(), login);
  const std::string byId = "#" + std::to_string(::geteuid());
  // Names that are empty, . or .., or hold a slash, give way to # followed by the effective user
  // id.
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_EQ(UserFolderNameFor(name), byId) << name;
  }
  EXPECT_EQ(UserFolderNameFor("j.doe"), "j.doe");
}

}  // namespace
