// Draws the window offscreen, as a user sees it after 加密 of a short Chinese text, and saves it:
//   window_screenshot OUTPUT.png
// scripts/screenshot.sh runs it for the README.
#include <QPushButton>
#include <cstdio>

#include "Application.h"
#include "Memo.h"
#include "StyleManager.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  Application application(argc, argv);
  application.LoadQtTranslations();
  Application::SetTitle(QStringLiteral("Quorvane"));
  StyleManager().TrySetStyle(QStringLiteral("Metropolis UI Green"));
  TForm1 form;
  form.show();
  form.findChild<TMemo*>(QStringLiteral("Memo1"))
      ->SetExactText(
          u"Base64 文本转换：输入或粘贴文字，按「加密」得到 Base64 文本；"
          u"把 Base64 文本粘贴到下面，按「解密」还原文字。");
  form.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
  QApplication::processEvents();
  return form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
