#pragma once
#include <QChar>

// Windows code page 1252, the 8-bit character set of the rich-text documents we write and read.

// The character a byte stands for; the five unassigned bytes give U+FFFD.
char16_t Cp1252ToUnicode(unsigned char byte);

// The byte for a character, or -1 when the code page has none for it.
int UnicodeToCp1252(char16_t ch);
