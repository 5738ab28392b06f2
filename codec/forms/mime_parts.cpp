#include "forms/mime.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/charset.h"
#include "forms/mime_fields.h"
#include "forms/mime_text.h"
#include "forms/mime_transfer.h"
#include "forms/mime_words.h"
#include "utf8.h"

namespace codec::forms {
namespace mime {
namespace {

// ---- Small conversions for the text and the notes

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string Utf8(std::u16string_view text) {
  const Bytes bytes = TextToUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

// "12 345": the notes write sizes with their digits in groups of three.
std::string GroupDigits(std::size_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t i = digits.size(); i > 3; i -= 3)
    digits.insert(i - 3, 1, ' ');
  return digits;
}

// Appends `text` with each of its line breaks (CR LF, LF or CR alone) written as CR LF, the
// memos' own.
void AppendWithCrLf(std::u16string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t line_break = std::min(text.size(), text.find_first_of(u"\r\n", i));
    out.append(text.substr(i, line_break - i));
    if (line_break == text.size()) break;
    out += u"\r\n";
    const bool cr_lf = text.substr(line_break).starts_with(u"\r\n");
    i = line_break + (cr_lf ? 2 : 1);
  }
}

// ---- Parts

struct MediaType {
  std::string type;  // "type/subtype", lower case
  StructuredField field;
  bool IsMultipart() const { return type.starts_with("multipart/"); }
  // The charset the type names, as written; empty when it names none.
  std::string Charset() const {
    const std::u16string* charset = field.Find("charset");
    return charset == nullptr ? std::string() : Narrow(*charset, false);
  }
  // "text/plain; charset=gb2312", as the notes name a part.
  std::string Described() const {
    const std::string charset = Charset();
    return charset.empty() ? type : type + "; charset=" + charset;
  }
};

bool IsTokenCharacter(char c) {
  return c > ' ' && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string::npos;
}

// "type/subtype", each a token.
bool IsMediaType(std::string_view type) {
  const std::size_t slash = type.find('/');
  return slash != 0 && slash != type.npos && slash + 1 < type.size() &&
         std::all_of(type.begin(), type.begin() + static_cast<std::ptrdiff_t>(slash),
                     IsTokenCharacter) &&
         std::all_of(type.begin() + static_cast<std::ptrdiff_t>(slash) + 1, type.end(),
                     IsTokenCharacter);
}

// The part's media type; `default_type` when it names none, and text/plain when it names one
// that is not well-formed (RFC 2045 5.2).
MediaType MediaTypeOf(const Entity& entity, std::string_view default_type) {
  MediaType media_type;
  const auto field = entity.Value("content-type");
  if (field) media_type.field = ReadStructured(*field);
  media_type.type = field ? media_type.field.value : default_type;
  if (!IsMediaType(media_type.type)) media_type.type = "text/plain";
  return media_type;
}

// Nothing for an encoding this reader does not know (x-uuencode and the like): such a part cannot
// be read, so the text is not taken as mail.
std::optional<TransferEncoding> TransferEncodingOf(const Entity& entity, std::string& name) {
  const auto field = entity.Value("content-transfer-encoding");
  name = field ? Narrow(*field, true) : "7bit";
  if (name == "7bit" || name == "8bit" || name == "binary") return TransferEncoding::Identity;
  if (name == "base64") return TransferEncoding::Base64;
  if (name == "quoted-printable") return TransferEncoding::QuotedPrintable;
  return std::nullopt;
}

struct TextPart {
  std::u16string text;
  Bytes bytes;
  std::string charset;
  std::optional<std::string> note;
};

// A part's text in its charset (us-ascii when it names none, read as UTF-8, its superset). A
// charset ICU does not know is read as UTF-8 too, and said so.
std::optional<TextPart> ReadText(const Entity& entity, const MediaType& type,
                                 TransferEncoding encoding) {
  TextPart part;
  part.charset = type.Charset();
  if (encoding == TransferEncoding::Identity) {
    // Already characters: the charset it names was the bytes', which are gone.
    part.text = entity.body;
    part.bytes = TextToUtf8(entity.body);
    if (std::any_of(entity.body.begin(), entity.body.end(), [](char16_t c) { return c >= 0x80; })) {
      part.charset = "UTF-8";
    }
    return part;
  }
  std::optional<Bytes> bytes = DecodeBody(entity.body, encoding);
  if (!bytes) return std::nullopt;
  part.bytes = std::move(*bytes);
  std::optional<std::u16string> text =
      CharsetToText(part.bytes, part.charset.empty() ? "us-ascii" : part.charset);
  if (!text) {
    text = Utf8ToText(part.bytes);
    part.note = "字符集 " + part.charset + " 未知，已按 UTF-8 读取";
  }
  part.text = std::move(*text);
  return part;
}

// The file name a part gives: Content-Disposition's filename, or else Content-Type's name, with
// any encoded-words in it decoded (mail software writes them there, though RFC 2047 forbids it).
std::optional<std::u16string> FileName(const Entity& entity, const MediaType& type) {
  StructuredField disposition;
  if (const auto field = entity.Value("content-disposition")) disposition = ReadStructured(*field);
  const std::u16string* name = disposition.Find("filename");
  if (name == nullptr) name = type.field.Find("name");
  if (name == nullptr || name->empty()) return std::nullopt;
  return WithWordsDecoded(*name);
}

bool IsAttachment(const Entity& entity) {
  const auto field = entity.Value("content-disposition");
  return field && ReadStructured(*field).value == "attachment";
}

// The fields a reader of a mail looks at first, and the labels the text gives them.
constexpr std::pair<std::string_view, std::u16string_view> kShownFields[] = {
    {"subject", u"主题："}, {"from", u"发件人："}, {"to", u"收件人："}, {"date", u"日期："}};

// Those fields that the entity has, their encoded-words decoded, one a line, then a blank line;
// empty when it has none of them.
std::u16string ShownFields(const Entity& entity) {
  std::u16string text;
  for (const auto& [name, label] : kShownFields) {
    const auto value = entity.Value(name);
    if (!value) continue;
    text += label;
    AppendWithCrLf(text, WithWordsDecoded(*value));
    text += u"\r\n";
  }
  if (!text.empty()) text += u"\r\n";
  return text;
}

// ---- Multipart messages (RFC 2046 5.1)

// Deeper nesting is no mail software's; it is refused rather than followed.
constexpr int kMaxDepth = 16;

enum class Delimiter { None, Part, Close };

// Whether `line` is "--boundary" or "--boundary--", white space after either allowed.
Delimiter DelimiterOf(std::u16string_view line, std::u16string_view boundary) {
  if (!line.starts_with(u"--") || !line.substr(2).starts_with(boundary)) return Delimiter::None;
  std::u16string_view rest = line.substr(2 + boundary.size());
  const bool close = rest.starts_with(u"--");
  if (close) rest.remove_prefix(2);
  if (!std::all_of(rest.begin(), rest.end(), IsSpaceOrTab)) return Delimiter::None;
  return close ? Delimiter::Close : Delimiter::Part;
}

// The parts' texts between the delimiter lines, without the line break before each delimiter,
// which belongs to it; nothing when there is no delimiter line. A missing close delimiter ends the
// last part at the end of the body, as a paste cut short does.
std::optional<std::vector<std::u16string_view>> SplitParts(std::u16string_view body,
                                                           std::u16string_view boundary) {
  std::vector<std::u16string_view> parts;
  std::optional<std::size_t> part_start;
  bool closed = false;
  for (std::size_t at = 0; at < body.size() && !closed;) {
    const Line line = LineAt(body, at);
    const Delimiter delimiter = DelimiterOf(line.text, boundary);
    if (delimiter != Delimiter::None) {
      if (part_start) {
        std::size_t end = at;
        if (end > *part_start && body[end - 1] == u'\n') --end;
        if (end > *part_start && body[end - 1] == u'\r') --end;
        parts.push_back(body.substr(*part_start, end - *part_start));
      }
      closed = delimiter == Delimiter::Close;
      part_start = line.next;
    }
    at = line.next;
  }
  if (!closed && part_start && *part_start < body.size()) parts.push_back(body.substr(*part_start));
  if (parts.empty()) return std::nullopt;
  return parts;
}

struct SavedBytes {
  Bytes bytes;
  std::string media_type;
  std::string charset;
};

// What a message's parts give, in the order they come.
struct MessageReading {
  std::u16string text;
  std::size_t text_parts = 0;
  std::size_t attachments = 0;
  std::vector<std::string> notes;
  std::optional<SavedBytes> first_text;
  std::optional<SavedBytes> first_attachment;
};

bool ReadPart(const Entity& entity, std::string_view default_type, int depth,
              MessageReading& reading);

void AddText(const TextPart& part, const MediaType& type, MessageReading& reading) {
  if (reading.text_parts > 0) {
    if (!reading.text.empty() && !reading.text.ends_with(u'\n')) reading.text += u"\r\n";
    reading.text += u"——— 第 " + Widen(std::to_string(reading.text_parts + 1)) + u" 部分（" +
                    Widen(type.type) + u"）———\r\n";
  }
  AppendWithCrLf(reading.text, part.text);
  ++reading.text_parts;
  if (part.note) reading.notes.push_back(*part.note);
  if (!reading.first_text) reading.first_text = SavedBytes{part.bytes, type.type, part.charset};
}

bool AddAttachment(const Entity& entity, const MediaType& type, TransferEncoding encoding,
                   MessageReading& reading) {
  std::optional<Bytes> bytes = DecodeBody(entity.body, encoding);
  if (!bytes) return false;
  const std::optional<std::u16string> name = FileName(entity, type);
  reading.notes.push_back("附件：" + (name ? Utf8(*name) : std::string("未命名")) + "（" +
                          type.type + "，" + GroupDigits(bytes->size()) + " 字节）");
  ++reading.attachments;
  if (!reading.first_attachment) {
    reading.first_attachment = SavedBytes{std::move(*bytes), type.type, type.Charset()};
  }
  return true;
}

bool IsPlainText(const Entity& entity) {
  return MediaTypeOf(entity, "text/plain").type == "text/plain" && !IsAttachment(entity);
}

// multipart/alternative holds one content in several forms, the plainest first: the plain text is
// the one to show, and the others (HTML, mostly) are named. Without a plain form, the last, which
// RFC 2046 calls the sender's preferred one.
bool ReadAlternatives(const std::vector<Entity>& parts, std::string_view default_type, int depth,
                      MessageReading& reading) {
  const auto plain = std::find_if(parts.begin(), parts.end(), IsPlainText);
  const std::size_t shown =
      plain != parts.end() ? static_cast<std::size_t>(plain - parts.begin()) : parts.size() - 1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i == shown) continue;
    reading.notes.push_back("已略过另一形式：" + MediaTypeOf(parts[i], default_type).type);
  }
  return ReadPart(parts[shown], default_type, depth, reading);
}

bool ReadMultipart(const Entity& entity, const MediaType& type, int depth,
                   MessageReading& reading) {
  if (depth > kMaxDepth) return false;
  const std::u16string* boundary = type.field.Find("boundary");
  if (boundary == nullptr || boundary->empty()) return false;
  const auto texts = SplitParts(entity.body, *boundary);
  if (!texts) return false;
  std::vector<Entity> parts;
  for (const std::u16string_view text : *texts) {
    std::optional<Entity> part = ReadEntity(text, 0, false);
    if (!part) return false;
    parts.push_back(std::move(*part));
  }
  // RFC 2046 5.1.5: the parts of a digest are messages unless they say otherwise.
  const std::string_view default_type =
      type.type == "multipart/digest" ? "message/rfc822" : "text/plain";
  if (type.type == "multipart/alternative") {
    return ReadAlternatives(parts, default_type, depth, reading);
  }
  return std::all_of(parts.begin(), parts.end(), [&](const Entity& part) {
    return ReadPart(part, default_type, depth, reading);
  });
}

// A part of a message: nested parts in turn, text shown, anything else named as an attachment.
bool ReadPart(const Entity& entity, std::string_view default_type, int depth,
              MessageReading& reading) {
  const MediaType type = MediaTypeOf(entity, default_type);
  if (type.IsMultipart()) return ReadMultipart(entity, type, depth + 1, reading);
  std::string encoding_name;
  const std::optional<TransferEncoding> encoding = TransferEncodingOf(entity, encoding_name);
  if (!encoding) return false;
  if (!type.type.starts_with("text/") || IsAttachment(entity)) {
    return AddAttachment(entity, type, *encoding, reading);
  }
  const std::optional<TextPart> part = ReadText(entity, type, *encoding);
  if (!part) return false;
  AddText(*part, type, reading);
  return true;
}

// ---- The forms

std::optional<PastedForm> MessageForm(const Entity& message, const MediaType& type) {
  MessageReading reading;
  if (!ReadMultipart(message, type, 1, reading)) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::MimeMessage;
  form.text = ShownFields(message) + reading.text;
  std::string summary = "已解码邮件：" + std::to_string(reading.text_parts) + " 个文本部分";
  if (reading.attachments > 0) summary += "，" + std::to_string(reading.attachments) + " 个附件";
  form.notes.push_back(std::move(summary));
  form.notes.insert(form.notes.end(), reading.notes.begin(), reading.notes.end());
  std::optional<SavedBytes>& saved =
      reading.first_attachment ? reading.first_attachment : reading.first_text;
  if (saved) {
    form.bytes = std::move(saved->bytes);
    form.media_type = std::move(saved->media_type);
    form.charset = std::move(saved->charset);
  }
  return form;
}

// A single Base64 part: the decoder reads its body as usual, in the charset the part names.
std::optional<PastedForm> Base64PartForm(const Entity& part, const MediaType& type) {
  if (!ReadStrictBase64(part.body, Base64Layout::Body, nullptr)) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::MimePart;
  form.base64 = std::u16string(part.body);
  form.charset = type.Charset();
  form.media_type = type.type;
  form.notes.push_back("已读取 MIME 部分头部（" + type.Described() + "）");
  if (const auto name = FileName(part, type)) form.notes.push_back("文件名：" + Utf8(*name));
  return form;
}

// A single part sent as text (quoted-printable, 7bit, 8bit): its text, after the fields a reader
// looks at first when it is a whole message.
std::optional<PastedForm> TextPartForm(const Entity& part, const MediaType& type,
                                       TransferEncoding encoding,
                                       const std::string& encoding_name) {
  std::optional<TextPart> text = ReadText(part, type, encoding);
  if (!text) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::MimePart;
  form.text = ShownFields(part);
  AppendWithCrLf(*form.text, text->text);
  form.bytes = std::move(text->bytes);
  form.charset = std::move(text->charset);
  form.media_type = type.type;
  form.notes.push_back("已解码 MIME 部分（" + type.Described() + "，" + encoding_name + "）");
  if (text->note) form.notes.push_back(*text->note);
  return form;
}

}  // namespace
}  // namespace mime

std::optional<PastedForm> ReadMimeEntity(std::u16string_view text) {
  const std::optional<std::size_t> start = mime::FieldsStart(text);
  if (!start) return std::nullopt;
  const std::optional<mime::Entity> entity = mime::ReadEntity(text, *start, true);
  if (!entity || (!entity->Value("content-type") && !entity->Value("content-transfer-encoding") &&
                  !entity->Value("mime-version"))) {
    return std::nullopt;
  }
  const mime::MediaType type = mime::MediaTypeOf(*entity, "text/plain");
  if (type.IsMultipart()) return mime::MessageForm(*entity, type);
  std::string encoding_name;
  const std::optional<mime::TransferEncoding> encoding =
      mime::TransferEncodingOf(*entity, encoding_name);
  if (!encoding) return std::nullopt;
  if (*encoding == mime::TransferEncoding::Base64) return mime::Base64PartForm(*entity, type);
  return mime::TextPartForm(*entity, type, *encoding, encoding_name);
}

bool MayHoldMime(std::u16string_view text) {
  return text.find(u"=?") != text.npos || mime::FieldsStart(text).has_value();
}

}  // namespace codec::forms
