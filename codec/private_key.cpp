#include "private_key.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace codec {
namespace {

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kSequence = 0x30;

// One DER element: its tag and as much of its contents as the bytes hold.
struct Element {
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> contents;
  bool whole = false;
};

// Reads DER elements one after another. The head of a file may end inside any of them, so an
// element's contents are cut at the end of the bytes rather than refused; the elements after a
// cut one are then missing.
class DerReader {
 public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // The next element, or nothing when its tag and length are not there or not DER's: tags of
  // more than one byte and the indefinite length form appear in no key.
  std::optional<Element> Next() {
    if (rest_.size() < 2 || (rest_[0] & 0x1F) == 0x1F) return std::nullopt;
    std::size_t header = 2;
    std::size_t length = rest_[1];
    if (length >= 0x80) {
      const std::size_t count = length & 0x7F;
      // Four bytes of length reach 4 GiB, far beyond any key.
      if (count == 0 || count > 4 || rest_.size() < header + count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i)
        length = (length << 8) | rest_[header + i];
      header += count;
    }
    Element element;
    element.tag = rest_[0];
    element.whole = length <= rest_.size() - header;
    element.contents = rest_.subspan(header, std::min(length, rest_.size() - header));
    rest_ = rest_.subspan(header + element.contents.size());
    return element;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

bool Is(const std::optional<Element>& element, std::uint8_t tag) {
  return element.has_value() && element->tag == tag;
}

// An INTEGER of one byte, as the version numbers of key structures are.
std::optional<std::uint8_t> SmallInteger(const std::optional<Element>& element) {
  if (!Is(element, kInteger) || !element->whole || element->contents.size() != 1)
    return std::nullopt;
  return element->contents[0];
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The password-based encryption schemes an EncryptedPrivateKeyInfo names: PKCS#5's
// (1.2.840.113549.1.5, PBES2 among them) and PKCS#12's (1.2.840.113549.1.12.1). Other structures
// of the same shape, such as a signature's DigestInfo, name a digest instead.
bool IsPasswordScheme(std::span<const std::uint8_t> oid) {
  static constexpr std::array<std::uint8_t, 8> kPkcs5 = {0x2A, 0x86, 0x48, 0x86,
                                                         0xF7, 0x0D, 0x01, 0x05};
  static constexpr std::array<std::uint8_t, 9> kPkcs12Pbe = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                                             0x0D, 0x01, 0x0C, 0x01};
  return StartsWith(oid, kPkcs5) || StartsWith(oid, kPkcs12Pbe);
}

// The first element of an AlgorithmIdentifier: its OID's contents, or nothing.
std::optional<std::span<const std::uint8_t>> AlgorithmOid(const std::optional<Element>& algorithm) {
  if (!Is(algorithm, kSequence)) return std::nullopt;
  const std::optional<Element> oid = DerReader(algorithm->contents).Next();
  if (!Is(oid, kOid) || !oid->whole) return std::nullopt;
  return oid->contents;
}

bool IsVersionedKey(std::span<const std::uint8_t> fields) {
  DerReader reader(fields);
  const std::optional<std::uint8_t> version = SmallInteger(reader.Next());
  if (!version.has_value()) return false;
  const std::optional<Element> second = reader.Next();
  if (*version == 1 && Is(second, kOctetString)) return true;  // SEC1
  if (*version > 1) return false;
  if (Is(second, kSequence)) {  // PKCS#8 PrivateKeyInfo (version 1 carries a public key too)
    return AlgorithmOid(second).has_value() && Is(reader.Next(), kOctetString);
  }
  // PKCS#1 (version 1 has more than two primes) or DSA: the modulus or p, then at least e and d
  // or q and g.
  return Is(second, kInteger) && Is(reader.Next(), kInteger) && Is(reader.Next(), kInteger);
}

bool IsEncryptedKey(std::span<const std::uint8_t> fields) {
  DerReader reader(fields);
  const std::optional<std::span<const std::uint8_t>> scheme = AlgorithmOid(reader.Next());
  return scheme.has_value() && IsPasswordScheme(*scheme) && Is(reader.Next(), kOctetString);
}

bool IsDerKey(std::span<const std::uint8_t> head) {
  const std::optional<Element> outer = DerReader(head).Next();
  if (!Is(outer, kSequence)) return false;
  return IsVersionedKey(outer->contents) || IsEncryptedKey(outer->contents);
}

bool IsOpenSshKey(std::span<const std::uint8_t> head) {
  static constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
  return head.size() >= kMagic.size() &&
         std::equal(kMagic.begin(), kMagic.end(), head.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool NamesPrivateKey(std::string_view label) {
  return label.find("PRIVATE KEY") != std::string_view::npos;
}

}  // namespace

bool IsPrivateKey(std::span<const std::uint8_t> head, const Base64Wrappers& wrappers) {
  return std::any_of(wrappers.pem_labels.begin(), wrappers.pem_labels.end(),
                     [](const std::string& label) { return NamesPrivateKey(label); }) ||
         IsOpenSshKey(head) || IsDerKey(head);
}

}  // namespace codec
