// The calibration window as the automatic calibration and history windows see it.
#pragma once

#include "CalibrationWindowLink.h"

class TMainFrm;

class MainFrmLink : public CalibrationWindowLink
{
public:
    explicit MainFrmLink(TMainFrm &frm)
        : m_frm(frm)
    {
    }

    std::optional<cardmodel::FoundCard> selectedCard() const override;
    bool inTrimStep() const override;
    void holdWorkflow() override;
    void releaseWorkflow() override;
    cardmodel::CardLock lockCard(const std::string &holder) override;
    void drawRangeDiagram(QImage &canvas, int rangeIndex) const override;

private:
    TMainFrm &m_frm;
};
