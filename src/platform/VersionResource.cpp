#include "platform/VersionResource.h"

#include <algorithm>
#include <array>

namespace quillora {
namespace {

// One node of the resource tree: a 16-bit total length, a 16-bit value length (in characters
// for text, in bytes otherwise), a 16-bit type (1 text, 0 binary), the zero-terminated key,
// then the value and the children, each starting on a 32-bit boundary.
struct Node {
  std::size_t end = 0;
  std::u16string key;
  std::size_t valueBegin = 0;
  std::size_t valueSize = 0;
  bool text = false;
  std::size_t childrenBegin = 0;
};

std::uint16_t Word(std::span<const std::byte> data, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(data[at]) |
                                    (std::to_integer<unsigned>(data[at + 1]) << 8));
}

std::size_t Align4(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

std::optional<Node> ParseNode(std::span<const std::byte> data, std::size_t begin,
                              std::size_t limit) {
  if (begin > limit || limit - begin < 6)
    return std::nullopt;
  const std::size_t length = Word(data, begin);
  const std::size_t valueLength = Word(data, begin + 2);
  const std::uint16_t type = Word(data, begin + 4);
  if (length < 6 || length > limit - begin)
    return std::nullopt;

  Node node;
  node.end = begin + length;
  std::size_t at = begin + 6;
  for (;;) {
    if (node.end - at < 2)
      return std::nullopt;  // key without its terminating zero
    const char16_t c = static_cast<char16_t>(Word(data, at));
    at += 2;
    if (c == 0)
      break;
    node.key.push_back(c);
  }
  node.text = type == 1;
  node.valueBegin = std::min(Align4(at), node.end);
  // Writers disagree on whether a text length counts characters or bytes; cutting it at the
  // node's end keeps either from reaching into the next node.
  const std::size_t wanted = node.text ? valueLength * 2 : valueLength;
  node.valueSize = std::min(wanted, node.end - node.valueBegin);
  node.childrenBegin = std::min(Align4(node.valueBegin + node.valueSize), node.end);
  return node;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  const auto lower = [](char16_t c) -> char16_t {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

std::optional<Node> FindChild(std::span<const std::byte> data, const Node& parent,
                              std::u16string_view key) {
  std::size_t at = parent.childrenBegin;
  while (at < parent.end) {
    auto child = ParseNode(data, at, parent.end);
    if (!child)
      return std::nullopt;
    if (SameKey(child->key, key))
      return child;
    at = Align4(child->end);  // every node is at least 6 bytes long, so this moves on
  }
  return std::nullopt;
}

}  // namespace

std::optional<VersionValue> ParseVersionValue(std::span<const std::byte> data,
                                              std::u16string_view path) {
  auto node = ParseNode(data, 0, data.size());
  if (!node || !SameKey(node->key, u"VS_VERSION_INFO"))
    return std::nullopt;
  std::size_t at = 0;
  while (at < path.size()) {
    if (path[at] == u'\\') {
      ++at;
      continue;
    }
    const std::size_t stop = std::min(path.find(u'\\', at), path.size());
    node = FindChild(data, *node, path.substr(at, stop - at));
    if (!node)
      return std::nullopt;
    at = stop;
  }
  return VersionValue{data.subspan(node->valueBegin, node->valueSize), node->text};
}

std::u16string VersionValueText(const VersionValue& value) {
  std::u16string text;
  for (std::size_t at = 0; at + 1 < value.bytes.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(Word(value.bytes, at));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return text;
}

}  // namespace quillora
