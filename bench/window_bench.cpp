// The window's two commands end to end on 10 MB texts, offscreen, against the codec alone on the
// same text, so that the time splits into the codec's share and the memos'. Run it as
//   build/bench/window_bench
// (it sets QT_QPA_PLATFORM=offscreen itself unless a platform is given).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "Unit1.h"
#include "base64.h"

namespace {

constexpr qsizetype kTextLength = 10'000'000;

// About 10 million characters of mixed Latin and Chinese text; `line_length` characters to a line,
// or one single paragraph when it is 0.
QString SampleText(qsizetype line_length) {
  const QString words = QStringLiteral("Base64 文本转换 quick brown fox 加密解密 0123456789 ");
  QString text;
  text.reserve(kTextLength);
  while (text.size() < kTextLength) {
    if (line_length > 0 && text.size() % (line_length + 1) == line_length) {
      text += QLatin1Char('\n');
    } else {
      text += words[text.size() % words.size()];
    }
  }
  return text;
}

struct Window {
  TForm1 form;
  QPlainTextEdit* memo1 = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  QPlainTextEdit* memo2 = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
  QPushButton* encode = form.findChild<QPushButton*>(QStringLiteral("Button3"));
  QPushButton* decode = form.findChild<QPushButton*>(QStringLiteral("Button4"));
  Window() { form.show(); }
};

Window& TheWindow() {
  static Window window;
  return window;
}

// Clicks `button` until `target` holds the result and has been laid out and painted once.
void ClickCommand(benchmark::State& state, QPushButton* button, QPlainTextEdit* source,
                  QPlainTextEdit* target, const QString& source_text) {
  source->setPlainText(source_text);
  for (auto _ : state) {
    state.PauseTiming();
    target->setPlainText(QString());
    target->document()->clearUndoRedoStacks();
    state.ResumeTiming();
    button->click();
    target->repaint();
    QCoreApplication::processEvents();
  }
  state.SetBytesProcessed(state.iterations() * source_text.size() * 2);
  state.counters["result_chars"] = static_cast<double>(target->document()->characterCount());
}

void EncodeClick(benchmark::State& state) {
  Window& w = TheWindow();
  ClickCommand(state, w.encode, w.memo1, w.memo2, SampleText(100));
}

void DecodeClick(benchmark::State& state, qsizetype line_length) {
  Window& w = TheWindow();
  const std::u16string base64 = codec::EncodeBase64Text(SampleText(line_length).toStdU16String());
  ClickCommand(state, w.decode, w.memo2, w.memo1, QString::fromStdU16String(base64));
}

void EncodeCodecOnly(benchmark::State& state) {
  const std::u16string text = SampleText(100).toStdU16String();
  for (auto _ : state)
    benchmark::DoNotOptimize(codec::EncodeBase64Text(text).data());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void DecodeCodecOnly(benchmark::State& state, qsizetype line_length) {
  const std::u16string base64 = codec::EncodeBase64Text(SampleText(line_length).toStdU16String());
  for (auto _ : state)
    benchmark::DoNotOptimize(codec::DecodeBase64Text(base64).data());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(base64.size() * 2));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("LC_ALL") == nullptr) setenv("LC_ALL", "zh_CN.UTF-8", 1);
  QApplication application(argc, argv);
  const auto unit = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("Encode/window/lines", EncodeClick)->Unit(unit)->Iterations(3);
  benchmark::RegisterBenchmark("Encode/codec/lines", EncodeCodecOnly)->Unit(unit)->Iterations(3);
  benchmark::RegisterBenchmark("Decode/window/lines", DecodeClick, 100)->Unit(unit)->Iterations(3);
  benchmark::RegisterBenchmark("Decode/codec/lines", DecodeCodecOnly, 100)
      ->Unit(unit)
      ->Iterations(3);
  benchmark::RegisterBenchmark("Decode/window/one-paragraph", DecodeClick, 0)
      ->Unit(unit)
      ->Iterations(1);
  benchmark::RegisterBenchmark("Decode/codec/one-paragraph", DecodeCodecOnly, 0)
      ->Unit(unit)
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
