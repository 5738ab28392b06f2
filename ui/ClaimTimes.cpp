/*
 * Writes a readable local time, as a trailing // note, at each place the codec gives for a time
 * claim, working on a sorted copy of the claims.
 */
#include "ClaimTimes.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace {

QString LocalTime(std::int64_t seconds) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  if (!time.isValid()) return QStringLiteral("  // 无法表示的时间");
  return QStringLiteral("  // %1（本地时间 %2）")
      .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), time.timeZoneAbbreviation());
}

}  // namespace

void InsertLocalTimes(std::u16string& text, const std::vector<codec::forms::TimeClaim>& claims) {
  // From the last to the first, so that each place is still where the codec said.
  std::vector<codec::forms::TimeClaim> ordered = claims;
  // With places 10 and 40, inserting at 10 first would push the second place along by the note's
  // length.
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.at > b.at; });
  for (const codec::forms::TimeClaim& claim : ordered) {
    // A place equal to the size appends; one beyond it would make insert throw.
    if (claim.at > text.size()) continue;
    const QString local = LocalTime(claim.seconds);
    text.insert(claim.at, reinterpret_cast<const char16_t*>(local.utf16()),
                static_cast<std::size_t>(local.size()));
  }
}
