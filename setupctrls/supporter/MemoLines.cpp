/*
 * Creates the read-only text boxes and normalises line ends before text enters them.
 */
#include "MemoLines.h"

#include <QPlainTextEdit>

namespace {

QString WithLineFeeds(QString text)
{
    // CR LF goes first; otherwise its CR would become a second line feed and add an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QPlainTextEdit *NewMemo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(8, 8, 305, 89);
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return memo;
}

void SetMemoText(QPlainTextEdit *memo, const QString &text)
{
    memo->setPlainText(WithLineFeeds(text));
}

void AppendMemoLines(QPlainTextEdit *memo, const QString &text)
{
    // appendPlainText starts a new paragraph itself, so the text needs no leading line end.
    memo->appendPlainText(WithLineFeeds(text));
}
