// Private keys told from other bytes by their PEM label or their first DER elements. The key
// fixtures are the starts of real keys made by OpenSSL (only the start is ever looked at); the
// others are the near misses: public keys, a certificate, a signature's DigestInfo, and bytes that
// are no DER at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base64_wrappers.h"
#include "private_key.h"

namespace codec {
namespace {

// Bytes written as xxd shows them: "30 82 01 3a".
std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return bytes;
}

struct KeyCase {
  const char* name;
  std::vector<std::uint8_t> head;
  bool key;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      {"PKCS#8 RSA (openssl genpkey)",
       Hex("30 82 01 54 02 01 00 30 0d 06 09 2a 86 48 86 f7 0d 01 01 01 05 00 04 82 01 3e 30 82"),
       true},
      {"PKCS#8 Ed25519", Hex("30 2e 02 01 00 30 05 06 03 2b 65 70 04 22 04 20"), true},
      {"PKCS#8 encrypted, PBES2",
       Hex("30 82 01 bd 30 57 06 09 2a 86 48 86 f7 0d 01 05 0d 30 4a 30 29 06 09 2a 86 48 86 f7 "
           "0d 01 05 0c 30 1c 04 08 f4 45 3e 1a e2 a2 c5 5c 02 02 08 00 30 0c 06 08 2a 86 48 86 "
           "f7 0d 02 09 05 00 30 1d 06 09 60 86 48 01 65 03 04 01 2a 04 10 68 d6 db 97 2a b1 a6 "
           "82 8f bd d9 79 7a 22 44 60 04 82 01 60 06 1f 95"),
       true},
      {"PKCS#8 encrypted, PKCS#12 3DES",
       Hex("30 82 01 82 30 1c 06 0a 2a 86 48 86 f7 0d 01 0c 01 03 30 0e 04 08 47 fa 7e 5f ec 0b "
           "c6 61 02 02 08 00 04 82 01 60 d2 34"),
       true},
      {"PKCS#1 RSA (openssl genrsa -traditional)",
       Hex("30 82 01 3a 02 01 00 02 41 00 b2 f8 6f 46 cc 99 a0 d1 e6 94 36 b6 aa fc d0 14 3a c2 "
           "74 26 1b 27 a1 fc e5 5a 9b f1 ea da 8f b6 1b 25 64 e6 d6 ea 60 58 e8 b7 a5 70 d0 61 "
           "08 50 2f 25 ee 35 46 96 6c 76 1e 60 fc e7 77 7e 1e 3d 02 03 01 00 01 02 40 61 7f b4"),
       true},
      {"SEC1 EC (openssl ecparam -genkey)", Hex("30 77 02 01 01 04 20 5a e3 45 85 3f 31 cb 7c 5c"),
       true},
      {"OpenSSH", Hex("6f 70 65 6e 73 73 68 2d 6b 65 79 2d 76 31 00 00 00 00 04 6e 6f 6e 65"),
       true},

      {"certificate", Hex("30 82 01 6f 30 82 01 19 a0 03 02 01 02 02 14 6d 32 8c 40 f1 d6 32"),
       false},
      {"SubjectPublicKeyInfo",
       Hex("30 5c 30 0d 06 09 2a 86 48 86 f7 0d 01 01 01 05 00 03 4b 00 30 48 02 41"), false},
      {"PKCS#1 RSA public key", Hex("30 48 02 41 00 b2 f8 6f"), false},
      {"DigestInfo of SHA-256",
       Hex("30 31 30 0d 06 09 60 86 48 01 65 03 04 02 01 05 00 04 20 e3 b0 c4 42"), false},
      {"RSA key of version 0 with two INTEGERs only", Hex("30 08 02 01 00 02 01 05 02 01"), false},
      {"SEC1 shape with version 2", Hex("30 77 02 01 02 04 20 5a e3 45 85"), false},
      {"indefinite length", Hex("30 80 02 01 00 30 05 06 03 2b 65 70 04 22 04 20"), false},
      {"five length bytes", Hex("30 85 00 00 00 01 00 02 01 00 30 05 06 03 2b 65 70 04 22"), false},
      {"OpenSSH magic without its zero", Hex("6f 70 65 6e 73 73 68 2d 6b 65 79 2d 76 31 0a"),
       false},
      {"PNG", Hex("89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52"), false},
      {"random bytes", Hex("30 c5 9a 02 71 fe 04 13 30 88 e2 06 5b 0c 77 41 d9 02 01 00"), false},
  };
  return cases;
}

class PrivateKeyBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PrivateKeyBytes, AreToldByTheirFirstElements) {
  EXPECT_EQ(IsPrivateKey(GetParam().head, {}), GetParam().key);
}

// Every cut of every fixture, each in a buffer of its own size so that the address sanitizer sees
// a read past it: a head ends anywhere, and a cut key is a key as soon as its telling elements
// are in.
TEST_P(PrivateKeyBytes, ReadNothingPastTheirEnd) {
  const std::vector<std::uint8_t>& head = GetParam().head;
  bool seen = false;
  for (std::size_t length = 0; length <= head.size(); ++length) {
    const std::vector<std::uint8_t> cut(head.begin(), head.begin() + length);
    const bool key = IsPrivateKey(cut, {});
    EXPECT_TRUE(!key || GetParam().key) << length;
    // Once a cut is a key, every longer one is.
    EXPECT_TRUE(key || !seen) << length;
    seen = seen || key;
  }
  EXPECT_EQ(seen, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PrivateKeyBytes, ::testing::ValuesIn(Cases()));

TEST(PrivateKeyLabels, PemLabelsNamingAPrivateKeyMakeAnyBytesAKey) {
  const struct {
    std::vector<std::string> labels;
    bool key;
  } cases[] = {
      {{"PRIVATE KEY"}, true},
      {{"RSA PRIVATE KEY"}, true},
      {{"EC PRIVATE KEY"}, true},
      {{"DSA PRIVATE KEY"}, true},
      {{"ENCRYPTED PRIVATE KEY"}, true},
      {{"OPENSSH PRIVATE KEY"}, true},
      {{"CERTIFICATE", "PRIVATE KEY"}, true},  // a certificate with its key
      {{"CERTIFICATE"}, false},
      {{"PUBLIC KEY"}, false},
      {{"RSA PUBLIC KEY"}, false},
      {{"CERTIFICATE REQUEST"}, false},
      {{}, false},
  };
  const std::vector<std::uint8_t> png = Hex("89 50 4e 47 0d 0a 1a 0a");
  for (const auto& c : cases) {
    Base64Wrappers wrappers;
    wrappers.pem_labels = c.labels;
    EXPECT_EQ(IsPrivateKey(png, wrappers), c.key) << testing::PrintToString(c.labels);
  }
}

}  // namespace
}  // namespace codec
