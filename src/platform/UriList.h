#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// The local files of a "text/uri-list" as the Linux desktop offers a drag of files: one URI a
// line, lines starting with "#" skipped. Each "file:" URI of this machine (no host, "localhost"
// or this machine's name) becomes its path with every percent-escape turned back into its byte,
// so a name in any bytes (Shift_JIS, EUC-JP, broken) reaches the program whole (see
// FromNativePath). Other URIs, and file URIs that name no absolute path or hold a zero byte,
// are left out. The order is the list's.
std::vector<std::u16string> LocalPathsFromUriList(std::string_view uri_list);

// Whether the list holds at least one such file: what a drag passing over the window needs to
// know, without taking apart a list of thousands each time the pointer moves.
bool UriListHasLocalPath(std::string_view uri_list);

}  // namespace quillora
