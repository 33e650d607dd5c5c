// An outside library's document on its way to the output name: written under a name of this
// process's own, it never replaces a file that appeared at the output name unless the job
// overwrites.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OutputTestKit.h"
#include "TestFolder.h"
#include "WriterStamp.h"
#include "output/core/DocumentPlacement.h"

namespace fs = std::filesystem;

namespace {

TEST(DocumentPlacement, TheReservedNameIsThisProcesssOwnAndNoFinishedDocumentsName) {
  TestFolder folder;
  // ReserveNameBeside creates an empty file in the target's folder and returns its path, named
  // from the target, this process's writer stamp and a .part ending.
  const std::string name = ReserveNameBeside(folder.File("doc.pdf"));
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(fs::path(name).filename().string().starts_with("doc.pdf." + writer_stamp::OfThisProcess() + "-"));
  EXPECT_TRUE(name.ends_with(".part"));
  EXPECT_TRUE(ReplacingFile::IsTemporaryPath(name));
  EXPECT_EQ(fs::file_size(name), 0u) << "reserved by an empty file, for the library to write in place";
  // When the folder does not exist, the result is an empty name rather than a path.
  EXPECT_TRUE(ReserveNameBeside(folder.File("missing/doc.pdf")).empty());
}

TEST(DocumentPlacement, AFileThatAppearedAtTheNameStaysUnlessOverwriting) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "keeping");
    TestFolder folder;
    const std::string output = folder.File("doc.pdf");
    std::ofstream(output) << "theirs";
    // Both doc.pdf and doc_001.pdf exist before the move, so keeping the existing file must skip
    // ahead to doc_002.pdf.
    std::ofstream(folder.File("doc_001.pdf")) << "also theirs";
    const std::string temporary = ReserveNameBeside(output);
    std::ofstream(temporary) << "ours";
    std::string written;
    // 0 means the move succeeded; written receives the path the document actually went to.
    ASSERT_EQ(MoveDocumentIntoPlace(temporary, output,
                                    overwrite ? ReplacingFile::Existing::kReplace : ReplacingFile::Existing::kKeep,
                                    written),
              0);
    EXPECT_EQ(written, overwrite ? output : folder.File("doc_002.pdf"));
    EXPECT_EQ(ReadWholeFile(written), "ours");
    if (!overwrite) {
      EXPECT_EQ(ReadWholeFile(output), "theirs");
    }
    // doc_001.pdf is left alone in both modes; overwriting replaces only the exact output name.
    EXPECT_EQ(ReadWholeFile(folder.File("doc_001.pdf")), "also theirs");
    // No .part file is left behind in either mode.
    EXPECT_FALSE(fs::exists(temporary));
  }
}

}  // namespace
