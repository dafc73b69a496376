/*
 * Turns a caption into a component name by finding the first character that may start one, then
 * copying those that may follow.
 */
#include "MakeIdentifier.h"

namespace {

// ASCII only: an accented letter is dropped like punctuation.
bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isLetterOrDigit(QChar c)
{
    return isLetter(c) || (c >= u'0' && c <= u'9');
}

} // namespace

QString MakeIdentifier(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && !isLetter(text[start]))
        ++start;
    // Text such as "8/16" has no possible start and gives an empty name.
    if (start == text.size())
        return QString();
    QString identifier(text[start]);
    for (qsizetype i = start + 1; i < text.size(); ++i)
        if (isLetterOrDigit(text[i]))
            identifier += text[i];
    return identifier;
}
