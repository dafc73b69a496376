#include "WholeLinesPane.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Padding = 4; // [pixels] between the frame and the text

} // namespace

WholeLinesPane::WholeLinesPane(int maxLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLines(maxLines)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lines start at the viewport's top edge whether scrolled or not, so that the viewport
    // holds whole lines; the space around the text lies outside it, painted as the text's
    // background.
    document()->setDocumentMargin(0);
    setViewportMargins(Padding, Padding / 2, Padding, Padding / 2);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    fitHeight();
}

void WholeLinesPane::setText(const QString &text)
{
    setPlainText(text);
    fitHeight();
}

int WholeLinesPane::wrappedLines() const
{
    // Laid out as the pane lays its blocks out: at the viewport's width less the document's
    // margins, wrapped at word boundaries or anywhere in a word longer than the line.
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * document()->documentMargin());
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return std::max(lines, 1);
}

void WholeLinesPane::fitHeight()
{
    // Lines are as high as the font, a fraction of a pixel included. The pane takes a line as
    // shown whole once a pixel more than it is in view, so that pixel is added.
    const int lines = std::min(wrappedLines(), m_maxLines);
    const int text = int(std::ceil(lines * QFontMetricsF(font()).height())) + 1;
    const QMargins frame = contentsMargins();
    setFixedHeight(text + frame.top() + frame.bottom() + viewportMargins().top() + viewportMargins().bottom());
}

void WholeLinesPane::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Wrapped anew at another width, the text may take more or fewer lines.
    fitHeight();
}
