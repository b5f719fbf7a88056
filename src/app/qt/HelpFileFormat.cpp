/*
 * Parsers for a compiled help file's #SYSTEM entry and its contents file, plus the page decoder
 * they share. ParseHelpSystem walks code/length records. ParseHelpContents decodes the HTML with
 * DecodeHelpHtml and scans its tags with regular expressions. It keeps a stack of list owners to
 * give each sitemap object its parent index, and unescapes attribute values through Unescape.
 */
#include "app/qt/HelpFileFormat.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

namespace quillora {
namespace {

QByteArray Bytes(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Unescape(const QString& text) {
  static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
  QString out;
  qsizetype last = 0;
  for (auto it = numeric.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    bool ok = false;
    // Base 16 applies only with the x, so "&#x41;" gives 0x41. A decimal reference holding hex
    // digits fails to parse and is kept as written, as is a zero or out-of-range code.
    const char32_t code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    if (ok && code > 0 && code <= 0x10FFFF) {
      out += QString::fromUcs4(&code, 1);
    } else {
      out += m.captured(0);
    }
    last = m.capturedEnd();
  }
  out += text.mid(last);
  out.replace(QLatin1String("&lt;"), QLatin1String("<"));
  out.replace(QLatin1String("&gt;"), QLatin1String(">"));
  out.replace(QLatin1String("&quot;"), QLatin1String("\""));
  // &amp; is replaced last so that "&amp;lt;" yields the text "&lt;" rather than "<".
  out.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return out;
}

}  // namespace

QString DecodeHelpHtml(std::string_view bytes) {
  const QByteArray data = Bytes(bytes);
  QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
  // An invalid decoder, such as one for a declared character set Qt cannot decode, gives way to
  // UTF-8.
  if (!decoder.isValid())
    decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder.decode(data);
}

THelpSystem ParseHelpSystem(std::string_view bytes) {
  THelpSystem system;
  const auto byteAt = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  // Skips the 4-byte version; input too short to hold one record header after it yields an empty
  // result.
  size_t at = 4;
  while (at + 4 <= bytes.size()) {
    const int code = byteAt(at) | byteAt(at + 1) << 8;
    const auto length = static_cast<size_t>(byteAt(at + 2) | byteAt(at + 3) << 8);
    at += 4;
    // A record running past the end stops the reading, and the fields set so far are kept.
    if (length > bytes.size() - at)
      break;
    std::string_view value = bytes.substr(at, length);
    // For example, code 3 with length 5 and the bytes "Help" plus a zero gives the title "Help".
    if (const size_t zero = value.find('\0'); zero != std::string_view::npos)
      value = value.substr(0, zero);
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    switch (code) {
      case 0:
        system.ContentsFile = text;
        break;
      case 2:
        system.DefaultTopic = text;
        break;
      case 3:
        system.Title = text;
        break;
      default:
        break;
    }
    at += length;
  }
  return system;
}

std::vector<THelpContentsEntry> ParseHelpContents(std::string_view bytes) {
  const QString text = DecodeHelpHtml(bytes);
  static const QRegularExpression tagPattern(QStringLiteral("<\\s*(/?)\\s*([A-Za-z]+)([^>]*)>"));
  static const QRegularExpression attributePattern(
      QStringLiteral("([A-Za-z]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
  const auto attribute = [](const QString& attributes, QLatin1String wanted) {
    for (auto it = attributePattern.globalMatch(attributes); it.hasNext();) {
      const auto m = it.next();
      if (m.captured(1).compare(wanted, Qt::CaseInsensitive) == 0) {
        // Only one of the three quoting alternatives matched, so joining all three captures gives
        // the value.
        return Unescape(m.captured(2) + m.captured(3) + m.captured(4));
      }
    }
    return QString();
  };

  std::vector<THelpContentsEntry> entries;
  // The entries each open list belongs to; -1, the top, at the bottom of the stack.
  std::vector<int> parents{-1};
  int last = -1;
  bool inEntry = false;
  QString name;
  QString local;
  for (auto it = tagPattern.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const bool closing = !m.captured(1).isEmpty();
    const QString tag = m.captured(2).toLower();
    if (tag == QLatin1String("ul")) {
      if (!closing) {
        parents.push_back(last);
      } else if (parents.size() > 1) {
        // Closing a list makes its owner the last entry again, so a following list nests under
        // that owner. A stray closing tag never pops the bottom -1.
        last = parents.back();
        parents.pop_back();
      }
    } else if (tag == QLatin1String("object")) {
      if (!closing) {
        inEntry = attribute(m.captured(3), QLatin1String("type"))
                      .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
        name.clear();
        local.clear();
      } else if (inEntry) {
        inEntry = false;
        // parents.back() is -1 or the index of an earlier entry, never this entry or a later one.
        entries.push_back({parents.back(), name, local});
        last = static_cast<int>(entries.size()) - 1;
      }
    } else if (tag == QLatin1String("param") && inEntry) {
      const QString which = attribute(m.captured(3), QLatin1String("name"));
      const QString value = attribute(m.captured(3), QLatin1String("value"));
      if (which.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        name = value;
      if (which.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0)
        local = value;
    }
  }
  return entries;
}

}  // namespace quillora
