/*
 * Tests that LocalPathsFromUriList turns a dropped URI list into local file paths whose native
 * bytes match the percent-escaped bytes, and that UriListHasLocalPath agrees with it. Each case
 * lists the URI text and the expected native paths in order, checked through the NativePaths
 * helper.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UriList.h"

namespace quillora {
namespace {

// Turns each path the parser yields back into native bytes, so expectations can be written as raw
// bytes whatever code the names are in; a path that ToNativePath refuses fails the test but still
// adds whatever it left in native.
std::vector<std::string> NativePaths(std::string_view uri_list) {
  std::vector<std::string> out;
  for (const std::u16string& path : LocalPathsFromUriList(uri_list)) {
    std::string native;
    EXPECT_TRUE(ToNativePath(path, native));
    out.push_back(native);
  }
  return out;
}

// What file managers offer for a drag of files: percent-escaped bytes, whatever code the names
// are in, each turned back into the very bytes of the name.
TEST(UriList, FileUrisBecomeTheirNamesBytes) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> paths;
  };
  // The buffer starts zeroed and gethostname gets one byte less than it holds, so the last byte
  // stays zero and the name is always terminated.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const Case cases[] = {
      {"three files, CRLF, in order",
       "file:///in/%95%F1%8D%90%8F%91-cp932.txt\r\n"
       "file:///in/%BB%F1%CE%C1-euc_jp.txt\r\n"
       "file:///in/%E6%99%AE%E9%80%9A-utf-8.txt\r\n",
       {"/in/\x95\xF1\x8D\x90\x8F\x91-cp932.txt", "/in/\xBB\xF1\xCE\xC1-euc_jp.txt",
        "/in/\xE6\x99\xAE\xE9\x80\x9A-utf-8.txt"}},
      {"broken bytes, lower-case escapes, no final line break",
       "file:///in/broken-%ff%fe%80.txt",
       {"/in/broken-\xFF\xFE\x80.txt"}},
      {"escaped specials and a lone percent",
       "file:///a%20b/%23%3F%25/100%.txt\n",
       {"/a b/#?%/100%.txt"}},
      {"unescaped UTF-8 as some programs send it",
       "file:///in/\xE6\x99\xAE.txt\n",
       {"/in/\xE6\x99\xAE.txt"}},
      {"localhost, this machine's name, one slash",
       "file://localhost/a\nFILE://" + std::string(host) + "/b\nfile:/c\n",
       {"/a", "/b", "/c"}},
      {"comments, blank lines, other schemes and hosts are left out",
       "# copied\r\n\r\nhttps://example.org/a.txt\r\nfile://elsewhere.invalid/x\r\n"
       "smb://server/share/y\r\nfile:relative\r\nfile:///z\r\n",
       {"/z"}},
      {"a zero byte names no file", "file:///a%00b\nfile:///ok\n", {"/ok"}},
      {"a query or fragment is no part of the path",
       "file:///a.txt?x=1\nfile:///b.txt#f\n",
       {"/a.txt", "/b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NativePaths(c.list), c.paths);
    // The quick check must say yes exactly when the full parse finds at least one path.
    EXPECT_EQ(UriListHasLocalPath(c.list), !c.paths.empty());
  }
}

// Empty text, comments, other schemes, other hosts, relative file URIs and a zero byte each yield
// no path.
TEST(UriList, AListWithoutLocalFilesHasNone) {
  for (const char* list : {"", "# only a comment\r\n", "https://example.org/a\r\n",
                           "file://elsewhere.invalid/x\nfile:relative\nfile:///a%00b\n"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(UriListHasLocalPath(list));
    EXPECT_TRUE(LocalPathsFromUriList(list).empty());
  }
}

}  // namespace
}  // namespace quillora
