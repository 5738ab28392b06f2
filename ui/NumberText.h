// Numbers as the program writes them for people: digits grouped in threes with a space, as
// "300 000 000", the same in every message.
#pragma once

#include <QString>

inline QString GroupedDigits(qint64 number) {
  QString digits = QString::number(number);
  for (qsizetype at = digits.size() - 3; at > (number < 0 ? 1 : 0); at -= 3)
    digits.insert(at, u' ');
  return digits;
}
