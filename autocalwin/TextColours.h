// The style sheets of the automatic windows' coloured texts.
#pragma once

#include <QString>

// A warning or a problem: an overdue date, a refusal, a failed step.
inline const QString RedText = QStringLiteral("color: #c00000");
