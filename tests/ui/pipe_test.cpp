// Pieces made on a thread of their own: all of them, in order, with the maker's answer; a failure
// on either side reaches the taker's thread, and neither side is left waiting.
#include <QTest>
#include <stdexcept>
#include <string>

#include "PiecePipe.h"

namespace {

// Makes `count` pieces "0", "1", ... and says whether all were taken.
PiecePipe Counting(int count, bool* all_taken = nullptr) {
  return PiecePipe([count, all_taken](const PiecePipe::Put& put) {
    for (int i = 0; i < count; ++i) {
      const std::u16string piece(1, static_cast<char16_t>(u'0' + i % 10));
      if (!put(piece)) {
        if (all_taken != nullptr) *all_taken = false;
        return false;
      }
    }
    if (all_taken != nullptr) *all_taken = true;
    return true;
  });
}

}  // namespace

class PipeTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPieceArrivesInOrder() {
    PiecePipe pipe = Counting(1000);
    std::u16string taken;
    QVERIFY(pipe.Drain([&](std::u16string_view piece) { taken += piece; }));
    QCOMPARE(taken.size(), std::size_t{1000});
    for (std::size_t i = 0; i < taken.size(); ++i)
      QCOMPARE(taken[i], char16_t(u'0' + i % 10));
  }

  void theMakersAnswerAndFailureReachTheTaker() {
    PiecePipe refusing([](const PiecePipe::Put& put) { return put(u"a") && false; });
    QVERIFY(!refusing.Drain([](std::u16string_view) {}));
    PiecePipe failing([](const PiecePipe::Put& put) -> bool {
      put(u"a");
      throw std::runtime_error("made badly");
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.Drain([](std::u16string_view) {}));
  }

  // The taker fails part-way: the maker, waiting with pieces in flight, is told to stop.
  void aFailingTakerStopsTheMaker() {
    bool all_taken = true;
    {
      PiecePipe pipe = Counting(100000, &all_taken);
      int taken = 0;
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, pipe.Drain([&](std::u16string_view) {
        if (++taken == 10) throw std::runtime_error("taken badly");
      }));
    }
    QVERIFY(!all_taken);
  }
};

QTEST_MAIN(PipeTest)
#include "pipe_test.moc"
