// The one rule of where a job's files go: the save folder, the fallback folder, the last
// resort, each once; the next of them that takes files after one that failed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "OutputTestKit.h"
#include "TestFolder.h"
#include "output/core/FolderPolicy.h"

namespace {

using Folders = std::vector<std::u16string>;

// Empty folders are dropped, and so is any folder equal to an earlier one when trailing slashes
// are ignored; the first spelling is kept. So "/p" and "/p/" leave "/p", and "/d//" and "/d/"
// leave "/d//".
TEST(FolderPolicy, TheChainHoldsEachFolderOnceInItsOrder) {
  struct Case {
    const char* name;
    std::u16string save, fallback, lastResort;
    Folders chain;
  };
  const std::vector<Case> cases = {
      {"all three", u"/s/", u"/p/", u"/d/", {u"/s/", u"/p/", u"/d/"}},
      {"no save folder", u"", u"/p/", u"/d/", {u"/p/", u"/d/"}},
      {"the save folder is the fallback", u"/p", u"/p/", u"/d/", {u"/p", u"/d/"}},
      {"the fallback is the last resort", u"/s/", u"/d//", u"/d/", {u"/s/", u"/d//"}},
      {"none known", u"", u"", u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderChain(c.save, c.fallback, c.lastResort), c.chain) << c.name;
  // JobFolders builds the same chain from JobOptions: the fallback "/s" repeats the save folder
  // "/s/", so only "/s/" and "/d/" remain.
  JobOptions options;
  options.saveFolder = u"/s/";
  options.fallbackFolder = u"/s";
  options.lastResortFolder = u"/d/";
  EXPECT_EQ(JobFolders(options), (Folders{u"/s/", u"/d/"}));
}

TEST(FolderPolicy, TheNextFolderIsTheFirstAfterTheFailedOneThatTakesFiles) {
  TestFolder folder;
  // A regular file at this path means no folder can be created below it, which is what makes the
  // unmakeable entry.
  const std::string blocker = folder.File("blocker");
  std::ofstream(blocker) << "a file where a folder's parent should be";
  const std::u16string save = U16(folder.File("Scans") + "/");
  const std::u16string unmakeable = U16(blocker + "/Pictures/");
  const std::u16string pictures = U16(folder.File("Pictures") + "/");
  const std::u16string documents = U16(folder.File("Documents") + "/");
  struct Case {
    const char* name;
    Folders chain;
    std::u16string after;
    std::u16string next;
  };
  const std::vector<Case> cases = {
      {"after the save folder", {save, pictures, documents}, save, pictures},
      {"a fallback that cannot be made is passed over", {save, unmakeable, documents}, save, documents},
      {"after the last there is none", {save, pictures, documents}, documents, u""},
      {"a folder of none starts from the first", {unmakeable, pictures}, u"/elsewhere/", pictures},
      {"written the same without its slash", {save, pictures}, save.substr(0, save.size() - 1), pictures},
      {"none takes files", {save, unmakeable}, save, u""},
  };
  // The search starts after the folder named by after, or at the first entry if after is not in
  // the chain. It matches with or without the trailing slash, skips folders that cannot be made,
  // and gives an empty string when nothing is left. Pictures and Documents do not exist yet, yet
  // they still qualify.
  for (const Case& c : cases) EXPECT_EQ(NextWritableFolder(c.chain, c.after), c.next) << c.name;
}

}  // namespace
