/*
 * Builds an empty message label, owned by its parent; plain text keeps a typed "<" from being read
 * as markup.
 */
#include "ProblemLabel.h"

#include <QLabel>

QLabel *newProblemLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ProblemLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
