/*
 * Builds the start-up notice for the chosen language file from its read state. The English
 * fallback file is checked only when the chosen file was neither read whole nor partly.
 */
#include "app/core/LanguageFileNotice.h"

#include "LanguageFileNames.h"
#include "ProfileFile.h"
#include "TextConvert.h"

namespace {

bool IsReadable(CProfileFile::State state) {
  return state == CProfileFile::State::kRead || state == CProfileFile::State::kPartly;
}

}  // namespace

std::u16string LanguageFileNotice(int languageId, const std::string& folder) {
  const std::string chosen = folder + language_files::FileName(languageId);
  const CProfileFile::State state = CProfileFile(chosen).GetState();
  if (state == CProfileFile::State::kRead) return {};
  if (state == CProfileFile::State::kPartly)
    return AnsiToWString("The language file " + chosen + " could not be read whole: some texts are missing.");
  const std::string english = folder + language_files::kFallbackFile;
  // When the chosen file is the English file itself, there is nothing else to fall back to, so it
  // counts as unreadable.
  const bool englishReadable = chosen != english && IsReadable(CProfileFile(english).GetState());
  // Only a missing file with a readable fallback stays silent. A file that exists but cannot be
  // read is reported even then, with the English note.
  if (state == CProfileFile::State::kMissing && englishReadable) return {};
  const std::string problem = state == CProfileFile::State::kMissing
                                  ? "The language file " + chosen + " is missing"
                                  : "The language file " + chosen + " cannot be read (it is not a regular file, or too large)";
  return AnsiToWString(problem + (englishReadable ? ": the texts are shown in English." : ": no texts can be shown."));
}
