// What screen readers read of a memo (through AT-SPI on Linux): its exact text, with offsets
// counted in it. Qt's own interface for a plain-text editor reads the document, where a soft break
// is a character and a line break, and a word it cuts is two words.
#pragma once

// Makes every TMemo answer accessibility queries with its exact text; installed once.
void InstallMemoAccessibility();
