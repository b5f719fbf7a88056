/*
 * Builds the path a converted file is saved under. It either adds a text before or after the
 * input's name in the input's own folder, or keeps the name and places it in a folder named by
 * dir_text under the input's folder. When the caller's test reports that candidate taken, the
 * first free numbered name "base(n).ext" from n = 2 upward is used. All path parsing goes through
 * the given PathSyntax, so Windows and POSIX rules apply alike.
 */
#include "job/OutputPathRules.h"

#include <cstdint>

#include "platform/Text.h"

namespace quillora {

std::u16string MakeOutputFileName(const std::u16string& input_path, TNameMode mode, int position,
                                  const std::u16string& name_text, const std::u16string& dir_text,
                                  const PathSyntax& syntax, const TFileExistsTest& file_exists) {
  const std::u16string candidate =
      mode == TNameMode::AddText ? MakeFileNameWithText(input_path, position, name_text, syntax)
                                 : MakeFileNameInFolder(input_path, dir_text, syntax);
  // An empty text names the input itself, which exists, so the input is never the output.
  return file_exists(candidate) ? MakeUniqueFileName(candidate, syntax, file_exists) : candidate;
}

std::u16string MakeFileNameWithText(const std::u16string& input_path, int position,
                                    const std::u16string& text, const PathSyntax& syntax) {
  const std::u16string base = syntax.NameWithoutExtension(input_path);
  // Any position other than kNamePosBefore appends: base "memo" with text "_u" gives "memo_u".
  const std::u16string name = position == kNamePosBefore ? text + base : base + text;
  // The extension keeps its dot, and a name without a dot gets none, so "C:\d\memo.txt" gives
  // "C:\d\memo_u.txt".
  return syntax.WithTrailingDelimiter(syntax.DirectoryPart(input_path)) + name +
         syntax.Extension(input_path);
}

std::u16string MakeFileNameInFolder(const std::u16string& input_path,
                                    const std::u16string& dir_text, const PathSyntax& syntax) {
  // Combine returns the folder unchanged for an empty dir_text, so the candidate is then the input
  // path itself.
  return syntax.Combine(syntax.Combine(syntax.DirectoryPart(input_path), dir_text),
                        syntax.FileNamePart(input_path));
}

std::u16string MakeUniqueFileName(const std::u16string& taken_path, const PathSyntax& syntax,
                                  const TFileExistsTest& file_exists) {
  const std::u16string folder = syntax.WithTrailingDelimiter(syntax.DirectoryPart(taken_path));
  const std::u16string base = syntax.NameWithoutExtension(taken_path);
  const std::u16string ext = syntax.Extension(taken_path);
  // 64 bits: the count can never wrap, however many numbered files a folder holds.
  for (std::int64_t n = 2;; ++n) {
    std::u16string candidate = folder;
    candidate += base;
    candidate += u'(';
    candidate += FromUtf8(std::to_string(n));
    candidate += u')';
    candidate += ext;
    // Only a free name ends the loop: with "memo.txt" and "memo(2).txt" both taken, the result is
    // "memo(3).txt".
    if (!file_exists(candidate))
      return candidate;
  }
}

}  // namespace quillora
