// A read-only text pane that is as high as its wrapped lines, up to a number of lines, and then
// scrolls: its height is always whole lines, so that no line shows cut off at any scroll place.
#pragma once

#include <QPlainTextEdit>

#include <vector>

class WholeLinesPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    WholeLinesPane(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    // How many lines the text takes at the pane's present width.
    int wrappedLines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each line's height as the text wraps at the pane's present width.
    std::vector<qreal> lineHeights() const;
    void fitHeight();

    int m_maxLines;
};
