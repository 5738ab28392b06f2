#include "der_kind.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "der_reader.h"

namespace codec {
namespace {

using der::Element;
using der::Fields;
using der::Reader;

bool Is(const std::optional<Element>& element, std::uint8_t tag) {
  return element.has_value() && element->tag == tag;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// 1.2.840.113549.1.7: the content types of PKCS#7, .1 data to .6 encryptedData.
constexpr std::array<std::uint8_t, 8> kPkcs7Arc = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07};
constexpr std::uint8_t kSignedData = 2;

std::optional<std::uint8_t> Pkcs7Type(const std::optional<Element>& oid) {
  if (!Is(oid, der::kOid) || !oid->whole || oid->contents.size() != kPkcs7Arc.size() + 1 ||
      !StartsWith(oid->contents, kPkcs7Arc)) {
    return std::nullopt;
  }
  const std::uint8_t type = oid->contents.back();
  if (type < 1 || type > 6) return std::nullopt;
  return type;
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

// How far the elements read agree with a structure. The telling elements of a structure must be
// there (kCut is no for them); those after them need only agree as far as the bytes go.
enum class Match { kNo, kCut, kYes };
using Check = Match (*)(const Element&);

Match AnyContents(const Element&) {
  return Match::kYes;
}

Match Missing(const Fields& fields) {
  return fields.Cut() ? Match::kCut : Match::kNo;
}

// The next field: kYes when it has `tag` and `check` says yes of it.
Match Field(Fields& fields, std::uint8_t tag, Check check = AnyContents) {
  const std::optional<Element> field = fields.Next();
  if (!field) return Missing(fields);
  return field->tag == tag ? check(*field) : Match::kNo;
}

Match TimeField(Fields& fields) {
  const std::optional<Element> time = fields.Next();
  if (!time) return Missing(fields);
  return time->tag == der::kUtcTime || time->tag == der::kGeneralizedTime ? Match::kYes
                                                                          : Match::kNo;
}

// An AlgorithmIdentifier: SEQUENCE { OID, parameters }.
Match Algorithm(const Element& algorithm) {
  Fields fields(algorithm);
  const std::optional<Element> oid = fields.Next();
  if (!oid) return Missing(fields);
  if (oid->tag != der::kOid) return Match::kNo;
  if (!oid->whole) return Match::kCut;
  return oid->contents.empty() ? Match::kNo : Match::kYes;
}

// A Name is a SEQUENCE of SETs (or of none); an AlgorithmIdentifier in the same place starts with
// an OID instead.
Match Name(const Element& name) {
  Reader reader(name.contents);
  if (const std::optional<Element> first = reader.Next())
    return first->tag == der::kSet ? Match::kYes : Match::kNo;
  if (!reader.Ended()) return Match::kNo;
  return name.whole ? Match::kYes : Match::kCut;
}

Match Validity(const Element& validity) {
  Fields fields(validity);
  const Match not_before = TimeField(fields);
  return not_before != Match::kYes ? not_before : TimeField(fields);
}

Match PublicKeyInfo(const Element& info) {
  Fields fields(info);
  const Match algorithm = Field(fields, der::kSequence, Algorithm);
  return algorithm != Match::kYes ? algorithm : Field(fields, der::kBitString);
}

Match TbsCertificate(const Element& tbs) {
  Fields fields(tbs);
  std::optional<Element> field = fields.Next();
  if (Is(field, der::ContextTag(0))) {  // v2 or v3
    const std::optional<std::uint8_t> version = der::SmallInteger(Fields(*field).Next());
    if (!version || *version > 2) return Match::kNo;
    field = fields.Next();
  }
  // The serial number, the algorithm, the issuer and the validity tell a certificate from the
  // other signed structures.
  if (!Is(field, der::kInteger) || Field(fields, der::kSequence, Algorithm) != Match::kYes ||
      Field(fields, der::kSequence, Name) != Match::kYes ||
      Field(fields, der::kSequence, Validity) != Match::kYes) {
    return Match::kNo;
  }
  const Match subject = Field(fields, der::kSequence, Name);
  return subject != Match::kYes ? subject : Field(fields, der::kSequence, PublicKeyInfo);
}

Match CertificationRequestInfo(const Element& info) {
  Fields fields(info);
  // The version, the subject and its public key tell a request.
  if (der::SmallInteger(fields.Next()) != 0 || Field(fields, der::kSequence, Name) != Match::kYes ||
      Field(fields, der::kSequence, PublicKeyInfo) != Match::kYes) {
    return Match::kNo;
  }
  return Field(fields, der::ContextTag(0));  // the attributes
}

Match TbsCertList(const Element& list) {
  Fields fields(list);
  std::optional<Element> field = fields.Next();
  if (Is(field, der::kInteger)) {
    if (der::SmallInteger(field) != 1) return Match::kNo;  // v2, the only version written
    field = fields.Next();
  }
  // The algorithm, the issuer and thisUpdate tell a CRL.
  const bool told = Is(field, der::kSequence) && Algorithm(*field) == Match::kYes &&
                    Field(fields, der::kSequence, Name) == Match::kYes &&
                    TimeField(fields) == Match::kYes;
  return told ? Match::kYes : Match::kNo;
}

// SEQUENCE { the signed part, AlgorithmIdentifier, BIT STRING }: how certificates, requests and
// CRLs are signed.
bool IsSigned(const Element& outer, Check signed_part) {
  Fields fields(outer);
  const std::optional<Element> part = fields.Take(der::kSequence);
  if (!part) return false;
  Match match = signed_part(*part);
  if (match == Match::kYes) match = Field(fields, der::kSequence, Algorithm);
  if (match == Match::kYes) match = Field(fields, der::kBitString);
  return match != Match::kNo;
}

// PKCS#8 PrivateKeyInfo, SEC1 ECPrivateKey, PKCS#1 RSAPrivateKey and the DSA key of its form.
bool IsVersionedKey(const Element& key) {
  Reader reader(key.contents);
  const std::optional<std::uint8_t> version = der::SmallInteger(reader.Next());
  if (!version.has_value()) return false;
  const std::optional<Element> second = reader.Next();
  if (*version == 1 && Is(second, der::kOctetString)) return true;  // SEC1
  if (*version > 1) return false;
  if (Is(second, der::kSequence)) {  // PKCS#8 PrivateKeyInfo (version 1 carries a public key too)
    return der::AlgorithmOid(second).has_value() && Is(reader.Next(), der::kOctetString);
  }
  // PKCS#1 (version 1 has more than two primes) or DSA: the modulus or p, then at least e and d
  // or q and g.
  return Is(second, der::kInteger) && Is(reader.Next(), der::kInteger) &&
         Is(reader.Next(), der::kInteger);
}

bool IsEncryptedKey(const Element& key) {
  Reader reader(key.contents);
  const std::optional<std::span<const std::uint8_t>> scheme = der::AlgorithmOid(reader.Next());
  return scheme.has_value() && IsPasswordScheme(*scheme) && Is(reader.Next(), der::kOctetString);
}

bool IsContentInfo(const Element& info) {
  Fields fields(info);
  return Pkcs7Type(fields.Next()).has_value() && fields.Take(der::ContextTag(0)).has_value();
}

bool IsPfx(const Element& pfx) {
  Fields fields(pfx);
  if (der::SmallInteger(fields.Next()) != 3) return false;
  const std::optional<Element> auth_safe = fields.Take(der::kSequence);
  return auth_safe && IsContentInfo(*auth_safe);
}

// SignedData: SEQUENCE { INTEGER version, SET digestAlgorithms, SEQUENCE encapContentInfo,
// [0] IMPLICIT certificates SET?, … }; a certificate of the set is a SEQUENCE, the other
// choices (attribute certificates and the like) are tagged.
std::size_t SignedDataCertificates(const Element& content_info) {
  Fields fields(content_info);
  if (Pkcs7Type(fields.Next()) != kSignedData) return 0;
  const std::optional<Element> content = fields.Take(der::ContextTag(0));
  if (!content) return 0;
  const std::optional<Element> signed_data = Fields(*content).Take(der::kSequence);
  if (!signed_data) return 0;
  Fields signed_fields(*signed_data);
  if (!signed_fields.Take(der::kInteger) || !signed_fields.Take(der::kSet) ||
      !signed_fields.Take(der::kSequence)) {
    return 0;
  }
  const std::optional<Element> certificates = signed_fields.Take(der::ContextTag(0));
  if (!certificates) return 0;
  std::size_t count = 0;
  Reader reader(certificates->contents);
  while (const std::optional<Element> certificate = reader.Next())
    count += certificate->tag == der::kSequence;
  return count;
}

std::size_t PemCertificates(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t count = 0;
  for (std::size_t at = text.find(kBegin); at != text.npos; at = text.find(kBegin, at + 1))
    ++count;
  return count;
}

std::optional<Element> Outer(std::span<const std::uint8_t> bytes) {
  std::optional<Element> outer = Reader(bytes).Next();
  return Is(outer, der::kSequence) ? outer : std::nullopt;
}

}  // namespace

DerKind RecognizeDer(std::span<const std::uint8_t> bytes) {
  const std::optional<Element> outer = Outer(bytes);
  if (!outer) return DerKind::None;
  if (IsSigned(*outer, TbsCertificate)) return DerKind::Certificate;
  if (IsSigned(*outer, CertificationRequestInfo)) return DerKind::CertificateRequest;
  if (IsSigned(*outer, TbsCertList)) return DerKind::Crl;
  // Keys are written in DER only; BER's indefinite lengths are for streamed containers.
  if (!outer->indefinite) {
    if (IsVersionedKey(*outer)) return DerKind::PrivateKey;
    if (IsEncryptedKey(*outer)) return DerKind::EncryptedPrivateKey;
    if (PublicKeyInfo(*outer) == Match::kYes) return DerKind::PublicKey;
  }
  if (IsContentInfo(*outer)) return DerKind::Pkcs7;
  if (IsPfx(*outer)) return DerKind::Pkcs12;
  return DerKind::None;
}

std::size_t CountCertificates(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  const std::optional<Element> first = reader.Next();
  if (!Is(first, der::kSequence)) return PemCertificates(bytes);
  // PEM blocks decode to their DER one after another.
  std::size_t count = 0;
  for (std::optional<Element> element = first;
       Is(element, der::kSequence) && IsSigned(*element, TbsCertificate); element = reader.Next()) {
    ++count;
  }
  if (count > 0) return count;
  if (const std::size_t in_set = SignedDataCertificates(*first); in_set > 0) return in_set;
  return PemCertificates(bytes);
}

}  // namespace codec
