#include "json_document.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json.h"
#include "jwt.h"
#include "text_shape.h"
#include "utf8.h"

namespace codec::forms {
namespace {

constexpr std::size_t kLeastBase64 = 4;
// The most of a key that a note shows.
constexpr std::size_t kKeyShown = 64;

// How many Base64 characters `text` holds when it holds nothing else but white space; 0 when it
// holds anything else.
std::size_t Base64Count(std::u16string_view text) {
  std::size_t count = 0;
  for (const char16_t c : text) {
    if (IsBase64Character(c)) {
      ++count;
    } else if (!IsSpaceOrBreak(c)) {
      return 0;
    }
  }
  return count;
}

// A container on the way from the document to a value, with the step taken in it: an object's
// key, or an array's index.
struct PathStep {
  bool object = false;
  std::size_t index = 0;
  // At most kKeyShown units of the key, which is all a note can show; `key_cut` says it is longer.
  // So a new longest value costs at most that much a step to remember, however long its keys.
  std::u16string key;
  bool key_cut = false;
};

// Looks through the document's values as they are read, keeping none but the longest payload so
// far; the first of equals wins.
class PayloadSearch final : public JsonHandler {
 public:
  void Open(bool object) override { path_.emplace_back().object = object; }

  void Close() override {
    path_.pop_back();
    NextValue();
  }

  void Key(std::u16string_view key) override {
    path_.back().key.assign(key.substr(0, kKeyShown));
    path_.back().key_cut = key.size() > kKeyShown;
  }

  void Value(Scalar scalar, std::u16string_view text) override {
    // A token is what a login response is pasted for: the first one wins over any Base64.
    if (scalar == Scalar::String && !jwt_ && MayHoldJwt(text)) {
      if ((jwt_ = ReadJwt(text))) jwt_path_ = path_;
    }
    if (scalar == Scalar::String) {
      const std::size_t size = Base64Count(text);
      // Each copy is of a longer string than the last, so all of them together are no longer
      // than the text.
      if (size >= kLeastBase64 && size > best_size_) {
        best_ = text;
        best_size_ = size;
        best_path_ = path_;
      }
    }
    NextValue();
  }

  std::optional<std::u16string>& Best() { return best_; }
  const std::vector<PathStep>& BestPath() const { return best_path_; }
  std::optional<PastedForm>& Jwt() { return jwt_; }
  const std::vector<PathStep>& JwtPath() const { return jwt_path_; }

 private:
  void NextValue() {
    if (!path_.empty() && !path_.back().object) ++path_.back().index;
  }

  std::vector<PathStep> path_;
  std::optional<std::u16string> best_;
  std::size_t best_size_ = 0;
  std::vector<PathStep> best_path_;
  std::optional<PastedForm> jwt_;
  std::vector<PathStep> jwt_path_;
};

bool IsAsciiLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether a key can stand in a path as it is, as a name does in JavaScript: "items", "数据".
bool IsPlainName(std::u16string_view key) {
  const auto name_character = [](char16_t c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
           (c >= 0x80 && c != 0x3000 && c != 0xFEFF);
  };
  return !key.empty() && !(key[0] >= u'0' && key[0] <= u'9') &&
         std::all_of(key.begin(), key.end(), name_character);
}

// The path as JavaScript would write it after the document: "items[0].data", a key that is no
// plain name in brackets and quotes (["content-type"]).
std::u16string PathText(const std::vector<PathStep>& path) {
  std::u16string text;
  for (const PathStep& step : path) {
    if (!step.object) {
      const std::string index = std::to_string(step.index);
      text += u'[';
      text.append(index.begin(), index.end());
      text += u']';
      continue;
    }
    const std::u16string key = step.key_cut ? step.key + u"…" : step.key;
    if (IsPlainName(key)) {
      if (!text.empty()) text += u'.';
      text += key;
    } else {
      text += u'[' + QuoteJsonString(key) + u']';
    }
  }
  return text;
}

std::string Utf8(std::u16string_view text) {
  const Bytes bytes = TextToUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool MayHoldJsonDocument(std::u16string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsSpaceOrBreak);
  return first != text.end() && (*first == u'{' || *first == u'[');
}

std::optional<PastedForm> ReadJsonDocument(std::u16string_view text) {
  if (!MayHoldJsonDocument(text)) return std::nullopt;
  PayloadSearch search;
  if (!ReadJson(text, search)) return std::nullopt;
  if (std::optional<PastedForm>& jwt = search.Jwt()) {
    jwt->notes.push_back("已读取 JSON 中“" + Utf8(PathText(search.JwtPath())) + "”的令牌");
    return std::move(jwt);
  }
  if (!search.Best()) return std::nullopt;
  PastedForm form;
  form.kind = PastedForm::Kind::JsonDocument;
  form.base64 = std::move(search.Best());
  form.notes = {"已解码 JSON 中“" + Utf8(PathText(search.BestPath())) + "”的值"};
  return form;
}

}  // namespace codec::forms
