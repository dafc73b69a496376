// The error chart of a run in a window: the same drawing as the certificate's.
#pragma once

#include "RunResult.h"

#include <QWidget>

class ErrorChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ErrorChartView(autocal::RunResult result, QWidget *parent = nullptr);

    const autocal::RunResult &result() const { return m_result; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    autocal::RunResult m_result;
};
