// TForm1, the program's only window.
//
// The layout lives in Unit1.ui; this class wires the buttons to their handlers, which are a few
// lines each around the codec's two text entry points: "加密" (Button3) turns the upper memo's text
// into Base64 text in the lower memo, "解密" (Button4) the other way round. "软件更新" (Button2)
// opens the publisher's update page, "退出" (Button1) closes the window, which ends the program.
//
// Both commands run through the command runner (CommandRunner.h): the window keeps answering, shows
// their progress and can cancel them, which leaves the memos as they were.
//
// The handlers catch nothing: an exception that escapes one (in practice only exhausted memory)
// reaches the application's event loop, which reports it (see app/Application.h). Since a memo is
// only written after its conversion has succeeded, and checks that it has the memory for the new
// text before it touches its document, a failed command leaves it unchanged.
//
// The window reads and writes the memos only through their exact text (Memo.h): what a command
// puts into a memo is what the next command reads from it, character for character. The text
// encoding and Base64 format the commands use are the user's choices (Choices.h), offered in
// both memos' context menus, with the commands for files (FileActions.h).
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base64.h"

namespace Ui {
class TForm1;
}
class TChoices;
class TCommandRunner;
class TFileActions;
class TMemo;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The conversions the two commands run; the codec's unless a test gives others.
  struct Converters {
    std::u16string (*encode)(std::u16string_view, const codec::TextEncoding&,
                             const codec::Base64Format&);
    std::u16string (*decode)(std::u16string_view, const codec::TextEncoding&,
                             const codec::Base64Format&, codec::DecodeHints*);
  };
  static Converters CodecConverters();

  explicit TForm1(QWidget* parent = nullptr, Converters converters = CodecConverters());
  ~TForm1() override;

  // The address that "软件更新" opens: the publisher's site with the short name and version.
  QString UpdateAddress() const;

 protected:
  // A close while a command runs cancels it and closes once it has stopped.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate(QObject* sender);
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  // What 加密 and 解密 do, run by the command runner.
  bool Encode();
  bool Decode(codec::DecodeHints& hints);
  // Whether the commands go a piece at a time, which the codec's own converters can.
  bool InPieces() const;
  // 解密 a piece at a time; false, with nothing changed, when the Base64 text may hold wrappers.
  bool DecodeInPieces(codec::DecodeHints& hints);
  // Puts a whole text into a memo, a slice at a time with the runner's ticks when it is large.
  bool FillMemo(TMemo& memo, std::u16string&& text);
  // A click on the strip while it says the decoded text is Base64 again: decodes that text.
  void DecodeAgain();
  // The status strip shows the weightiest hint or note from the last 解密 if there is one,
  // otherwise the choices that differ from the defaults, otherwise nothing.
  void ShowStatus(const codec::DecodeHints& hints = {});
  void ShowMessage(const QString& message, const QString& tooltip,
                   std::optional<codec::TextEncoding> offered = std::nullopt);
  // A click on the strip while it offers an encoding chooses it and decodes again.
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::unique_ptr<Ui::TForm1> ui;
  Converters converters_;
  TChoices* choices_;
  TCommandRunner* runner_;
  TFileActions* files_;
  std::optional<codec::TextEncoding> offered_encoding_;
  bool decode_again_offered_ = false;
  bool view_offered_ = false;
};

// The window, from the start of its creation to its end.
extern TForm1* Form1;

// The short name sent with the update address and the program title; set by FormCreate.
extern QString AppShortName;
extern QString AppTitle;
