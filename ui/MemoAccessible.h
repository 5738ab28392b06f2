// What screen readers read of a memo (through AT-SPI on Linux): its exact text, with offsets
// counted in it. Qt's own interface for a plain-text editor reads the document, where a soft break
// is a character and a line break, and a word it cuts is two words.
#pragma once

#include <QtGlobal>

class TMemo;

// Makes every TMemo answer accessibility queries with its exact text; installed once.
void InstallMemoAccessibility();

// Tells screen readers that the memo shows another document, `removed` characters of the exact
// text gone and the whole of the new one in: Qt tells them of edits to a document, not of a
// document swapped for another.
void TellTextSwapped(TMemo* memo, qsizetype removed);
