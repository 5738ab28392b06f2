#include "der_reader.h"

#include <algorithm>

namespace codec::der {
namespace {

// Indefinite lengths nest no deeper than this in any structure read here; the limit keeps a
// crafted nest of them from taking the stack.
constexpr int kMaxIndefiniteDepth = 32;

enum class Read { kElement, kEnded, kMalformed };

Read ReadElement(std::span<const std::uint8_t>& rest, int depth, Element& element);

// The length of the contents of an indefinite-length element that starts `contents`: up to its
// end-of-contents mark (two zero bytes where an element would start).
Read FindEndOfContents(std::span<const std::uint8_t> contents, int depth, std::size_t& length) {
  std::span<const std::uint8_t> rest = contents;
  for (;;) {
    if (rest.size() >= 2 && rest[0] == 0 && rest[1] == 0) {
      length = contents.size() - rest.size();
      return Read::kElement;
    }
    Element inner;
    const Read read = ReadElement(rest, depth, inner);
    if (read != Read::kElement) return read;
    if (!inner.whole) return Read::kEnded;
  }
}

// The tag and length of the element `rest` starts with, then its contents; `rest` moves past it.
Read ReadElement(std::span<const std::uint8_t>& rest, int depth, Element& element) {
  if (rest.empty()) return Read::kEnded;
  if ((rest[0] & 0x1F) == 0x1F) return Read::kMalformed;
  if (rest.size() < 2) return Read::kEnded;
  element.tag = rest[0];
  std::size_t header = 2;
  std::size_t length = rest[1];
  if (length == 0x80) {
    // Only a constructed element's contents can end with a mark.
    if ((element.tag & 0x20) == 0 || depth >= kMaxIndefiniteDepth) return Read::kMalformed;
    element.indefinite = true;
    const Read found = FindEndOfContents(rest.subspan(header), depth + 1, length);
    if (found == Read::kMalformed) return found;
    element.whole = found == Read::kElement;
    element.contents = rest.subspan(header, element.whole ? length : rest.size() - header);
    rest = rest.subspan(std::min(rest.size(), header + length + 2));
    if (!element.whole) rest = {};
    return Read::kElement;
  }
  if (length > 0x80) {
    const std::size_t count = length & 0x7F;
    // Four bytes of length reach 4 GiB, beyond anything read here.
    if (count > 4) return Read::kMalformed;
    if (rest.size() < header + count) return Read::kEnded;
    length = 0;
    for (std::size_t i = 0; i < count; ++i)
      length = (length << 8) | rest[header + i];
    header += count;
  }
  element.whole = length <= rest.size() - header;
  element.contents = rest.subspan(header, std::min(length, rest.size() - header));
  rest = rest.subspan(header + element.contents.size());
  return Read::kElement;
}

}  // namespace

std::optional<Element> Reader::Next() {
  Element element;
  // Nothing after something wrong is read: where it ends is not known.
  const Read read = malformed_ ? Read::kMalformed : ReadElement(rest_, 0, element);
  ended_ = read == Read::kEnded;
  malformed_ = read == Read::kMalformed;
  if (read != Read::kElement) return std::nullopt;
  return element;
}

std::optional<std::uint8_t> SmallInteger(const std::optional<Element>& element) {
  if (!element || element->tag != kInteger || !element->whole || element->contents.size() != 1)
    return std::nullopt;
  return element->contents[0];
}

std::optional<std::span<const std::uint8_t>> AlgorithmOid(const std::optional<Element>& algorithm) {
  if (!algorithm || algorithm->tag != kSequence) return std::nullopt;
  const std::optional<Element> oid = Reader(algorithm->contents).Next();
  if (!oid || oid->tag != kOid || !oid->whole || oid->contents.empty()) return std::nullopt;
  return oid->contents;
}

}  // namespace codec::der
