// DER told by its structure, and the certificates counted in it, on what OpenSSL writes
// (tests/fixtures/der_cases.h): each kind told from the others, each at every cut of its bytes,
// near misses that are not DER of any kind, and the system's certificate bundle when it has one.
#include "der_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../fixtures/der_cases.h"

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

std::vector<std::uint8_t> AsBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Concatenated() {
  std::vector<std::uint8_t> bytes = fixtures::kCertificate;
  bytes.insert(bytes.end(), fixtures::kCertificateV1.begin(), fixtures::kCertificateV1.end());
  return bytes;
}

struct DerCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  DerKind kind;
  std::size_t certificates;
};
void PrintTo(const DerCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<DerCase>& Fixtures() {
  static const std::vector<DerCase> cases = {
      {"certificate", fixtures::kCertificate, DerKind::Certificate, 1},
      {"certificate of version 1", fixtures::kCertificateV1, DerKind::Certificate, 1},
      {"certification request", fixtures::kCertificateRequest, DerKind::CertificateRequest, 0},
      {"CRL", fixtures::kCrl, DerKind::Crl, 0},
      {"PKCS#8 key", fixtures::kPkcs8Key, DerKind::PrivateKey, 0},
      {"SEC1 key", fixtures::kSec1Key, DerKind::PrivateKey, 0},
      {"PKCS#1 RSA key", fixtures::kPkcs1RsaKey, DerKind::PrivateKey, 0},
      {"encrypted PKCS#8 key", fixtures::kEncryptedKey, DerKind::EncryptedPrivateKey, 0},
      {"public key", fixtures::kPublicKey, DerKind::PublicKey, 0},
      {"PKCS#7 certificate chain", fixtures::kChainPkcs7, DerKind::Pkcs7, 2},
      {"PKCS#7 signed message, indefinite lengths", fixtures::kSignedPkcs7, DerKind::Pkcs7, 1},
      {"PKCS#12", fixtures::kPkcs12, DerKind::Pkcs12, 0},
      {"PEM chain", AsBytes(fixtures::kChainPem), DerKind::None, 2},
      {"two DER certificates, as two PEM blocks decode", Concatenated(), DerKind::Certificate, 2},
  };
  return cases;
}

class DerFixtures : public ::testing::TestWithParam<DerCase> {};

TEST_P(DerFixtures, AreToldByTheirStructure) {
  EXPECT_EQ(RecognizeDer(GetParam().bytes), GetParam().kind);
  EXPECT_EQ(CountCertificates(GetParam().bytes), GetParam().certificates);
}

// Every cut, each in a buffer of its own size so that the address sanitizer sees a read past it:
// a cut is its kind or nothing, and once it is its kind, every longer cut is too; the telling
// elements are all in the first three quarters. Certificates are counted as they start.
TEST_P(DerFixtures, CutAnywhereAreTheirKindOrNothing) {
  const DerCase& c = GetParam();
  bool seen = false;
  std::size_t counted = 0;
  for (std::size_t length = 0; length <= c.bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + length);
    const DerKind kind = RecognizeDer(cut);
    EXPECT_TRUE(kind == DerKind::None || kind == c.kind);
    EXPECT_TRUE(kind == c.kind || !seen);
    seen = seen || kind == c.kind;
    if (length >= c.bytes.size() * 3 / 4) {
      EXPECT_EQ(kind, c.kind);
    }
    const std::size_t count = CountCertificates(cut);
    EXPECT_GE(count, counted);
    EXPECT_LE(count, c.certificates);
    counted = count;
  }
}

INSTANTIATE_TEST_SUITE_P(OpenSsl, DerFixtures, ::testing::ValuesIn(Fixtures()));

TEST(DerKind, NearMissesAreNothing) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"DigestInfo of SHA-256",
       Hex("30 31 30 0d 06 09 60 86 48 01 65 03 04 02 01 05 00 04 20 e3 b0 c4 42")},
      {"PKCS#1 RSA public key", Hex("30 0a 02 03 00 b2 f8 02 03 01 00 01")},
      {"ECDSA signature", Hex("30 0a 02 03 00 88 09 02 03 23 0d 3c")},
      {"certificate with version 4", Hex("30 12 30 10 a0 03 02 01 03 02 01 05 30 06 06 04 2a 03 "
                                         "04 05")},
      {"ContentInfo of another arc", Hex("30 0f 06 09 2a 86 48 86 f7 0d 01 09 10 a0 02 04 00")},
      {"ContentInfo without its content", Hex("30 0b 06 09 2a 86 48 86 f7 0d 01 07 02")},
      {"PFX of version 2", Hex("30 13 02 01 02 30 0e 06 09 2a 86 48 86 f7 0d 01 07 01 a0 01 00")},
      {"indefinite length of a primitive", Hex("30 06 04 80 01 02 00 00")},
      {"five length bytes", Hex("30 85 00 00 00 01 00 02 01 00 30 05 06 03 2b 65 70 04 22")},
      {"tag of more than one byte", Hex("3f 81 00 02 02 01 00")},
      {"empty", {}},
      {"PNG", Hex("89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52")},
      {"random bytes", Hex("30 c5 9a 02 71 fe 04 13 30 88 e2 06 5b 0c 77 41 d9 02 01 00")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecognizeDer(c.bytes), DerKind::None) << c.name;
    EXPECT_EQ(CountCertificates(c.bytes), 0u) << c.name;
  }
}

// BER's indefinite lengths nest as deep as the bytes say; the reader stops at a depth no real
// structure reaches, rather than at the end of the stack.
TEST(DerKind, DeepNestsOfIndefiniteLengthsAreNothing) {
  std::vector<std::uint8_t> nest;
  for (int i = 0; i < 200'000; ++i) {
    nest.push_back(0x30);
    nest.push_back(0x80);
  }
  EXPECT_EQ(RecognizeDer(nest), DerKind::None);
  EXPECT_EQ(CountCertificates(nest), 0u);
}

TEST(DerKind, PemTextCountsItsCertificatesOnly) {
  const std::string key_and_certificate =
      "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n" +
      std::string(fixtures::kChainPem);
  EXPECT_EQ(CountCertificates(AsBytes(key_and_certificate)), 2u);
  EXPECT_EQ(CountCertificates(AsBytes("-----BEGIN CERTIFICATE REQUEST-----\n")), 0u);
}

// A bundle of real certificates: every one counted, and a head of it holds some of them.
TEST(DerKind, TheSystemBundleCountsItsCertificates) {
  std::ifstream file("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
  if (!file) GTEST_SKIP() << "no /etc/ssl/certs/ca-certificates.crt (ca-certificates)";
  const std::string bundle{std::istreambuf_iterator<char>(file), {}};
  std::size_t begins = 0;
  std::istringstream lines(bundle);
  for (std::string line; std::getline(lines, line);)
    begins += line == "-----BEGIN CERTIFICATE-----";
  ASSERT_GT(begins, 50u);
  EXPECT_EQ(CountCertificates(AsBytes(bundle)), begins);
  const std::size_t head =
      CountCertificates(AsBytes(std::string_view(bundle).substr(0, 64 * 1024)));
  EXPECT_GT(head, 0u);
  EXPECT_LT(head, begins);
}

}  // namespace
}  // namespace codec
