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
    return std::max<int>(lineHeights().size(), 1);
}

std::vector<qreal> WholeLinesPane::lineHeights() const
{
    // Laid out as the pane lays its blocks out: at the viewport's width less the document's
    // margins, wrapped at word boundaries or anywhere in a word longer than the line, in the
    // document's font, whose lines may be higher or lower than its metrics say.
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * document()->documentMargin());
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    std::vector<qreal> heights;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document()->defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            heights.push_back(line.height());
        }
        layout.endLayout();
    }
    return heights;
}

void WholeLinesPane::fitHeight()
{
    // The pane takes a line as shown whole once a pixel more than it is in view, so that pixel
    // is added.
    const std::vector<qreal> heights = lineHeights();
    const qreal lineHeight = heights.empty() ? QFontMetricsF(document()->defaultFont()).height() : heights.front();
    const int lines = std::min(wrappedLines(), m_maxLines);
    const int text = int(std::ceil(lines * lineHeight)) + 1;
    const QMargins frame = contentsMargins();
    setFixedHeight(text + frame.top() + frame.bottom() + viewportMargins().top() + viewportMargins().bottom());
}

void WholeLinesPane::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Wrapped anew at another width, the text may take more or fewer lines.
    fitHeight();
}
