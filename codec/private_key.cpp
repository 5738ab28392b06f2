/*
 * Looks for three independent signs of a private key, in the PEM labels, the leading bytes and the
 * DER structure, and any one is enough.
 */
#include "private_key.h"

#include <algorithm>
#include <string_view>

#include "der_kind.h"

namespace codec {
namespace {

bool IsOpenSshKey(std::span<const std::uint8_t> head) {
  // The length is given because the magic's 15th byte is a NUL, at which a view made from the
  // literal alone would stop.
  static constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
  return head.size() >= kMagic.size() &&
         std::equal(kMagic.begin(), kMagic.end(), head.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool NamesPrivateKey(std::string_view label) {
  // Matches anywhere in the label, so "RSA PRIVATE KEY" counts too.
  return label.find("PRIVATE KEY") != std::string_view::npos;
}

bool IsDerKey(std::span<const std::uint8_t> head) {
  const DerKind kind = RecognizeDer(head);
  return kind == DerKind::PrivateKey || kind == DerKind::EncryptedPrivateKey;
}

}  // namespace

bool IsPrivateKey(std::span<const std::uint8_t> head, const Base64Wrappers& wrappers) {
  return std::any_of(wrappers.pem_labels.begin(), wrappers.pem_labels.end(),
                     [](const std::string& label) { return NamesPrivateKey(label); }) ||
         IsOpenSshKey(head) || IsDerKey(head);
}

}  // namespace codec
