#include "jwt.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base64.h"
#include "json.h"
#include "utf8.h"

namespace codec::forms {
namespace {

constexpr std::u16string_view kAuthorization = u"authorization:";
constexpr std::u16string_view kBearer = u"bearer";

// The claims of RFC 7519 section 4.1 that are times, in seconds since 1970.
constexpr std::array<std::u16string_view, 3> kTimeClaims = {u"exp", u"iat", u"nbf"};

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsBase64UrlCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'_';
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view ascii_lower) {
  return text.size() >= ascii_lower.size() &&
         std::equal(ascii_lower.begin(), ascii_lower.end(), text.begin(),
                    [](char16_t a, char16_t b) { return a == Lower(b); });
}

std::u16string_view SkipWhiteSpace(std::u16string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsWhiteSpace);
  return text.substr(static_cast<std::size_t>(first - text.begin()));
}

std::u16string_view Trim(std::u16string_view text) {
  text = SkipWhiteSpace(text);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsWhiteSpace);
  return text.substr(0, static_cast<std::size_t>(text.rend() - last));
}

// The text after "Bearer " or "Authorization: Bearer ", as a request's header writes a token
// (RFC 6750 section 2.1: the scheme's name in any case, then white space); the text itself when
// it starts with neither.
std::u16string_view SkipBearer(std::u16string_view text) {
  std::u16string_view rest = text;
  const bool authorization = StartsWithNoCase(rest, kAuthorization);
  if (authorization) rest = SkipWhiteSpace(rest.substr(kAuthorization.size()));
  if (StartsWithNoCase(rest, kBearer) && rest.size() > kBearer.size() &&
      IsWhiteSpace(rest[kBearer.size()])) {
    return SkipWhiteSpace(rest.substr(kBearer.size()));
  }
  return authorization ? std::u16string_view() : text;
}

// A part of a token: base64url without padding, whose length no Base64 text has when it is one
// more than a multiple of four.
bool IsSegment(std::u16string_view segment) {
  return segment.size() % 4 != 1 &&
         std::all_of(segment.begin(), segment.end(), IsBase64UrlCharacter);
}

std::vector<std::u16string_view> SplitAtDots(std::u16string_view token) {
  std::vector<std::u16string_view> segments;
  for (std::size_t start = 0;;) {
    const std::size_t dot = token.find(u'.', start);
    segments.push_back(token.substr(start, dot - start));
    if (dot == token.npos) return segments;
    start = dot + 1;
  }
}

// The bytes a segment decodes to, counted without decoding it.
std::size_t DecodedSize(std::u16string_view segment) {
  return segment.size() * 6 / 8;
}

bool IsWellFormedUtf8(const Bytes& bytes) {
  // Reading replaces each ill-formed sequence with U+FFFD, whose UTF-8 differs from it.
  return TextToUtf8(Utf8ToText(bytes)) == bytes;
}

// The JSON object that a segment holds in UTF-8, and its bytes.
struct DecodedJson {
  JsonValue json;
  Bytes bytes;
  const JsonObject& Object() const { return std::get<JsonObject>(json.value); }
};

std::optional<DecodedJson> DecodeJsonObject(std::u16string_view segment) {
  Bytes bytes = DecodeBase64Bytes(segment, Base64Format::Alphabet::UrlSafe);
  if (!IsWellFormedUtf8(bytes)) return std::nullopt;
  std::optional<JsonValue> json = ParseJson(Utf8ToText(bytes));
  if (!json || !std::holds_alternative<JsonObject>(json->value)) return std::nullopt;
  return DecodedJson{std::move(*json), std::move(bytes)};
}

const std::u16string* StringMember(const JsonObject& object, std::u16string_view key) {
  const JsonValue* value = FindJsonMember(object, key);
  return value == nullptr ? nullptr : std::get_if<std::u16string>(&value->value);
}

std::string Utf8(std::u16string_view text) {
  const Bytes bytes = TextToUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A header's string as the notes show it: escaped as in the JSON, so that a control character in
// it cannot break the status line, but without the quotes.
std::u16string Shown(const std::u16string& text) {
  const std::u16string quoted = QuoteJsonString(text);
  return quoted.substr(1, quoted.size() - 2);
}

std::u16string HeaderText(const DecodedJson& header) {
  return u"头部：\r\n" + IndentJson(header.json);
}

// The payload's time claims, at the ends of their lines in the payload's text, which starts at
// `payload_at` in the form's text.
std::vector<TimeClaim> TimeClaims(const JsonObject& payload, const std::vector<std::size_t>& ends,
                                  std::size_t payload_at) {
  std::vector<TimeClaim> times;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    if (std::find(kTimeClaims.begin(), kTimeClaims.end(), payload[i].key) == kTimeClaims.end()) {
      continue;
    }
    const auto* number = std::get_if<JsonNumber>(&payload[i].value.value);
    if (number == nullptr) continue;
    if (const std::optional<std::int64_t> seconds = JsonInteger(*number)) {
      times.push_back({payload_at + ends[i], *seconds});
    }
  }
  return times;
}

std::u16string SignatureLine(std::size_t signature_size, const std::u16string& alg) {
  if (signature_size == 0) return u"签名：无（" + alg + u"）";
  return u"签名：" + Widen(std::to_string(signature_size)) + u" 字节（" + alg + u"），未验证";
}

std::vector<std::string> SignedNotes(std::size_t signature_size, const std::u16string& alg,
                                     bool unsecured) {
  std::vector<std::string> notes = {"JWT（" + Utf8(alg) + "）：已解码头部和载荷；" +
                                    (signature_size == 0 ? "未签名" : "签名未验证")};
  if (unsecured) notes.push_back("JWT 未签名（alg 为 none）");
  if (signature_size != 0) {
    notes.push_back("签名 " + std::to_string(signature_size) + " 字节，未验证");
  } else if (!unsecured) {
    notes.push_back("签名为空");
  }
  return notes;
}

// header.payload.signature, the signature empty for an unsecured token (alg "none").
std::optional<PastedForm> ReadSigned(const DecodedJson& header, const std::u16string& alg,
                                     std::u16string_view payload_segment,
                                     std::u16string_view signature_segment) {
  std::optional<DecodedJson> payload = DecodeJsonObject(payload_segment);
  if (!payload) return std::nullopt;
  const std::u16string shown_alg = Shown(alg);
  const std::size_t signature_size = DecodedSize(signature_segment);

  PastedForm form;
  form.kind = PastedForm::Kind::Jwt;
  std::u16string text = HeaderText(header) + u"\r\n\r\n载荷：\r\n";
  const std::size_t payload_at = text.size();
  std::vector<std::size_t> member_ends;
  text += IndentJson(payload->json, &member_ends);
  text += u"\r\n\r\n" + SignatureLine(signature_size, shown_alg);
  form.times = TimeClaims(payload->Object(), member_ends, payload_at);
  form.text = std::move(text);
  form.bytes = std::move(payload->bytes);
  form.notes = SignedNotes(signature_size, shown_alg, alg == u"none");
  return form;
}

// header.encrypted_key.iv.ciphertext.tag: only the header can be read without the key.
std::optional<PastedForm> ReadEncrypted(const DecodedJson& header, const std::u16string& alg,
                                        std::u16string_view ciphertext_segment) {
  const std::u16string* enc = StringMember(header.Object(), u"enc");
  if (enc == nullptr) return std::nullopt;
  const std::u16string shown_enc = Shown(*enc);
  PastedForm form;
  form.kind = PastedForm::Kind::Jwe;
  form.text = HeaderText(header) + u"\r\n\r\n内容：" +
              Widen(std::to_string(DecodedSize(ciphertext_segment))) + u" 字节，已加密（" +
              shown_enc + u"），无法解码";
  form.bytes = header.bytes;
  form.notes = {"JWE（" + Utf8(Shown(alg)) + "，" + Utf8(shown_enc) +
                "）：已解码头部；内容已加密，无法解码"};
  return form;
}

}  // namespace

bool MayHoldJwt(std::u16string_view text) {
  const std::u16string_view token = SkipBearer(SkipWhiteSpace(text));
  const auto first_end = std::find_if_not(token.begin(), token.end(), IsBase64UrlCharacter);
  return first_end != token.begin() && first_end != token.end() && *first_end == u'.';
}

std::optional<PastedForm> ReadJwt(std::u16string_view text) {
  if (!MayHoldJwt(text)) return std::nullopt;
  const std::vector<std::u16string_view> segments = SplitAtDots(SkipBearer(Trim(text)));
  if (segments.size() != 3 && segments.size() != 5) return std::nullopt;
  if (!std::all_of(segments.begin(), segments.end(), IsSegment)) return std::nullopt;
  const std::optional<DecodedJson> header = DecodeJsonObject(segments[0]);
  if (!header) return std::nullopt;
  const std::u16string* alg = StringMember(header->Object(), u"alg");
  if (alg == nullptr) return std::nullopt;
  if (segments.size() == 3) return ReadSigned(*header, *alg, segments[1], segments[2]);
  return ReadEncrypted(*header, *alg, segments[3]);
}

}  // namespace codec::forms
