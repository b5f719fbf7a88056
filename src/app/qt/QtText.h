#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quillora {

// The program's UTF-16 text as Qt's and back: both are UTF-16, so nothing is converted, and a
// lone surrogate (a name byte that is not UTF-8) survives the trip.
inline QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string U(const QString& text) {
  return text.toStdU16String();
}

}  // namespace quillora
