/*
 * Builds the checkable menu actions for text encoding and Base64 format, and turns their checked
 * states into codec values. The actions themselves hold the state, so Encoding, Format and Summary
 * read them afresh on each call. An encoding entry carries an integer id, which EncodingOf maps to
 * a codec encoding both to read the choice and to look up an entry. Choosing an encoding or
 * toggling an option ends in the Changed signal.
 */
#include "Choices.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStringList>
#include <bit>

namespace {

// The encodings are told apart by an id kept in each action: a code page's number, or one of
// these.
constexpr int kSystemId = -1;
// Being negative, these ids cannot equal a code page number, so EncodingOf can pass any other id
// on as a code page.
constexpr int kUtf8Id = -2;
constexpr int kUtf16LeId = -3;
constexpr int kUtf16BeId = -4;

struct CodePageName {
  int number;
  const char16_t* name;        // as the menu shows it after the number
  const char16_t* short_name;  // for the system default's entry
};

// Each row becomes a menu entry, in this order, with its number as the entry's id.
constexpr CodePageName kCodePageNames[] = {
    {874, u"泰语", u"泰语"},
    {932, u"日语 (Shift-JIS)", u"Shift-JIS"},
    {936, u"简体中文 (GBK)", u"GBK"},
    {949, u"韩语", u"韩语"},
    {950, u"繁体中文 (Big5)", u"Big5"},
    {1250, u"中欧", u"中欧"},
    {1251, u"西里尔语", u"西里尔语"},
    {1252, u"西欧", u"西欧"},
    {1253, u"希腊语", u"希腊语"},
    {1254, u"土耳其语", u"土耳其语"},
    {1255, u"希伯来语", u"希伯来语"},
    {1256, u"阿拉伯语", u"阿拉伯语"},
    {1257, u"波罗的海语", u"波罗的海语"},
    {1258, u"越南语", u"越南语"},
};

// System code page 936 gives "系统默认（936 GBK）"; a number without a row leaves the name empty.
QString SystemEncodingText() {
  const int number = codec::CodePage::SystemNumber();
  QString short_name;
  for (const CodePageName& page : kCodePageNames) {
    if (page.number == number) short_name = QString::fromUtf16(page.short_name);
  }
  return QStringLiteral("系统默认（%1 %2）").arg(number).arg(short_name);
}

}  // namespace

TChoices::TChoices(QWidget* window)
    : QObject(window),
      encoding_menu_(new QMenu(QStringLiteral("文本编码"), window)),
      encodings_(new QActionGroup(this)) {
  encodings_->setExclusive(true);
  AddEncoding(SystemEncodingText(), kSystemId);
  // The entry just added is the group's last, so this must come before the next AddEncoding.
  system_encoding_ = encodings_->actions().constLast();
  system_encoding_->setChecked(true);
  AddEncoding(QStringLiteral("UTF-8"), kUtf8Id);
  AddEncoding(QStringLiteral("UTF-16 LE"), kUtf16LeId);
  AddEncoding(QStringLiteral("UTF-16 BE"), kUtf16BeId);
  encoding_menu_->addSeparator();
  for (const CodePageName& page : kCodePageNames) {
    AddEncoding(QStringLiteral("%1 %2").arg(page.number).arg(QString::fromUtf16(page.name)),
                page.number);
  }
  url_safe_ = new QAction(QStringLiteral("URL 安全字母表（- _）"), this);
  url_safe_->setCheckable(true);
  wrap_lines_ = new QAction(QStringLiteral("每 76 个字符换行"), this);
  wrap_lines_->setCheckable(true);
  wrap_lines_->setChecked(true);
  per_line_ = new QAction(QStringLiteral("逐行处理"), this);
  per_line_->setCheckable(true);
  per_line_->setToolTip(QStringLiteral("每一行单独加密或解密，如每行一个令牌"));
  // Connected after the defaults are set, so construction emits no Changed. The group's signal
  // also comes when the entry already checked is triggered again.
  connect(encodings_, &QActionGroup::triggered, this, &TChoices::Changed);
  connect(url_safe_, &QAction::toggled, this, &TChoices::Changed);
  connect(wrap_lines_, &QAction::toggled, this, &TChoices::Changed);
  connect(per_line_, &QAction::toggled, this, &TChoices::Changed);
}

void TChoices::AddEncoding(const QString& text, int id) {
  auto* action = new QAction(text, this);
  encoding_menu_->addAction(action);
  action->setCheckable(true);
  action->setData(id);
  encodings_->addAction(action);
}

codec::TextEncoding TChoices::Encoding() const {
  // There is a checked action to read because the constructor checks one and a click cannot
  // uncheck it in an exclusive group.
  return EncodingOf(encodings_->checkedAction()->data().toInt());
}

codec::TextEncoding TChoices::EncodingOf(int id) {
  switch (id) {
    case kSystemId:
      return codec::TextEncoding::System();
    case kUtf8Id:
      return codec::TextEncoding::Utf8();
    case kUtf16LeId:
      return codec::TextEncoding::Utf16(std::endian::little);
    case kUtf16BeId:
      return codec::TextEncoding::Utf16(std::endian::big);
    default:
      return codec::TextEncoding::WindowsCodePage(id);
  }
}

codec::Base64Format TChoices::Format() const {
  using Format = codec::Base64Format;
  return {wrap_lines_->isChecked() ? Format::Lines::Every76 : Format::Lines::Unwrapped,
          url_safe_->isChecked() ? Format::Alphabet::UrlSafe : Format::Alphabet::Standard,
          per_line_->isChecked()};
}

QString TChoices::Summary() const {
  QStringList parts;
  if (!system_encoding_->isChecked()) parts << encodings_->checkedAction()->text();
  if (url_safe_->isChecked()) parts << QStringLiteral("URL 安全");
  // Wrapping is on by default, so this test is inverted: UTF-8 with wrapping off gives "UTF-8 ·
  // 不换行".
  if (!wrap_lines_->isChecked()) parts << QStringLiteral("不换行");
  if (per_line_->isChecked()) parts << QStringLiteral("逐行");
  return parts.join(QStringLiteral(" · "));
}

QAction* TChoices::EncodingEntry(const codec::TextEncoding& encoding) const {
  // Tested first because the system's code page may also have a row of its own in the table.
  if (encoding == codec::TextEncoding::System()) return system_encoding_;
  for (QAction* action : encodings_->actions()) {
    if (action != system_encoding_ && EncodingOf(action->data().toInt()) == encoding) return action;
  }
  return nullptr;
}

void TChoices::ChooseEncoding(const codec::TextEncoding& encoding) {
  // A trigger, unlike setChecked, makes the group emit the signal that leads to Changed. Without
  // an entry the choice stays as it is.
  if (QAction* entry = EncodingEntry(encoding)) entry->trigger();
}

QList<QAction*> TChoices::EncodingActions() const {
  return encodings_->actions();
}

QList<QAction*> TChoices::MenuActions() const {
  return {encoding_menu_->menuAction(), url_safe_, wrap_lines_, per_line_};
}
