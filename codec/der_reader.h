// A reader of DER elements (and of BER's indefinite lengths, which some S/MIME and PKCS#12
// producers write), just far enough to tell what the bytes are: an element is its tag and a view
// of its contents, never a copy, and nothing past the bytes given is ever read.
//
// The bytes may be the head of longer ones, cut anywhere: an element cut by their end keeps the
// contents that are there and says it is not whole; the elements after it are missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace codec::der {

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kUtcTime = 0x17;
constexpr std::uint8_t kGeneralizedTime = 0x18;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
// [n] of a constructed type, as EXPLICIT tags and IMPLICIT SETs are.
constexpr std::uint8_t ContextTag(std::uint8_t n) {
  return static_cast<std::uint8_t>(0xA0 | n);
}

struct Element {
  std::uint8_t tag = 0;
  // As much of the contents as the bytes hold (without the end-of-contents mark).
  std::span<const std::uint8_t> contents;
  // All the contents are there.
  bool whole = false;
  // The length was BER's indefinite form: the contents end at an end-of-contents mark.
  bool indefinite = false;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // The next element, or nothing when there is none: the bytes ended (Ended() says so), or what
  // follows is no element this reader takes. Tags of more than one byte and lengths of more than
  // four bytes appear in none of the structures it is for.
  std::optional<Element> Next();
  // Whether the last Next() found nothing because the bytes ended, rather than something wrong.
  bool Ended() const { return ended_; }

 private:
  std::span<const std::uint8_t> rest_;
  bool ended_ = false;
  bool malformed_ = false;
};

// The fields of a constructed element, read one by one.
class Fields {
 public:
  explicit Fields(const Element& element) : reader_(element.contents), cut_(!element.whole) {}

  // The next field, whatever its tag.
  std::optional<Element> Next() { return reader_.Next(); }
  // The next field when it has `tag`; nothing otherwise (the field is read either way).
  std::optional<Element> Take(std::uint8_t tag) {
    std::optional<Element> field = reader_.Next();
    return field && field->tag == tag ? field : std::nullopt;
  }
  // Whether the last field asked for is missing only because the element was cut there, so that
  // nothing can be said of the fields from there on.
  bool Cut() const { return cut_ && reader_.Ended(); }

 private:
  Reader reader_;
  bool cut_;
};

// The value of an INTEGER of one byte, as the versions of the structures are.
std::optional<std::uint8_t> SmallInteger(const std::optional<Element>& element);
// The contents of the OID an AlgorithmIdentifier (SEQUENCE { OID, parameters }) starts with.
std::optional<std::span<const std::uint8_t>> AlgorithmOid(const std::optional<Element>& algorithm);

}  // namespace codec::der
