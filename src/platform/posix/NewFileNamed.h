#pragma once

#include <string>

#include "platform/NewFile.h"

namespace quillora {

// WriteNewFile as it saves where the file system has no unnamed files: a named temporary file
// beside the output, renamed without replacing. WriteNewFile falls back on it by itself; tests
// call it directly, since the file systems they run on all have unnamed files.
std::u16string WriteNewFileThroughNamedFile(const std::u16string& path, const std::string& bytes,
                                            const TNextFreeName& next_free);

}  // namespace quillora
