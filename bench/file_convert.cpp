// Not timed itself: a file to its Base64 text, or a Base64 text file back to bytes, by the code
// behind 加密文件 and 将解密结果另存为 (ui/FileConversion.h): the codec's file road, the writes
// behind on their own thread, and the atomic save with its sync at the end. scripts/bench_files.sh
// times it against cp and GNU base64. Lined standard Base64, as 加密文件 writes it by default.
//   file_convert encode|decode SOURCE TARGET
#include <QApplication>
#include <QStatusBar>
#include <QWidget>
#include <iostream>
#include <string_view>

#include "CommandRunner.h"
#include "FileConversion.h"
#include "LargeBuffers.h"
#include "RegularFile.h"
#include "SafeSave.h"

int main(int argc, char** argv) {
  if (argc != 4 ||
      (std::string_view(argv[1]) != "encode" && std::string_view(argv[1]) != "decode")) {
    std::cerr << "usage: file_convert encode|decode SOURCE TARGET\n";
    return 2;
  }
  // The program's own allocator settings, under which its piece buffers come from the heap.
  SetUpAllocatorForLargeBuffers();
  // The runner needs a window for its progress; none is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QWidget window;
  QStatusBar strip(&window);
  TCommandRunner runner(&window, &strip);
  const QString source = QString::fromLocal8Bit(argv[2]);
  const QString target = QString::fromLocal8Bit(argv[3]);
  try {
    QFile file;
    runner.SetTotal(OpenRegularFile(source, file));
    ConversionResult result;
    const bool done = std::string_view(argv[1]) == "encode"
                          ? EncodeFileInto(file, source, target, {}, runner, result)
                          : DecodeFileInto(file, source, target,
                                           codec::Base64Format::Alphabet::Standard, runner, result);
    if (!done) throw std::runtime_error("cancelled");
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
