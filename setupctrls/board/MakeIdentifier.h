#pragma once
#include <QString>

// `text` made into a component-name identifier: unchanged when empty or already one (a letter or
// "_" followed by letters, digits or "_"); otherwise leading characters are dropped up to the
// first letter or "_", and every later character that is not a letter, digit or "_".
// "Output &Range" gives "OutputRange".
QString MakeIdentifier(const QString &text);
