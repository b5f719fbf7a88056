#pragma once

#include <QString>

#include <string_view>
#include <vector>

// What a compiled help file's own entries say, read from their bytes alone: no file, no
// widgets. Every input is untrusted; a damaged entry yields what could be read of it.
namespace quillora {

// The #SYSTEM entry's texts the viewer uses; each is empty when the entry does not say.
struct THelpSystem {
  QString ContentsFile;  // the contents file's name inside the help file
  QString DefaultTopic;  // the first page
  QString Title;
};

// The #SYSTEM entry: a 32-bit version, then records of a 16-bit code, a 16-bit length and that
// many bytes, each a zero-terminated text for the codes read here.
THelpSystem ParseHelpSystem(std::string_view bytes);

// One entry of the table of contents, in document order.
struct THelpContentsEntry {
  int Parent;     // the index of the entry it belongs under, -1 at the top
  QString Name;   // what the contents show
  QString Local;  // the page it points to, as written (empty: none)
};

// The contents file: HTML whose nested lists hold objects of type "text/sitemap" with a "Name"
// and a "Local" parameter; each <UL> opens the children of the entry before it.
std::vector<THelpContentsEntry> ParseHelpContents(std::string_view bytes);

// The text of an HTML page of the help file, in the character set it declares (UTF-8 when it
// declares none).
QString DecodeHelpHtml(std::string_view bytes);

}  // namespace quillora
