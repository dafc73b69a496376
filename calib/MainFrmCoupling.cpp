#include "MainFrmCoupling.h"

#include "MainUnit.h"

#include <QTimer>

std::optional<cli::FoundCard> SelectedDriverCard(const TMainFrm &frm)
{
    if (!frm.CardFound || frm.LastChannel < 0)
        return std::nullopt;
    return cli::cardAt(frm.Card.CardBase);
}

bool InTrimStep(const TMainFrm &frm)
{
    return frm.CalMode == cmMinScale || frm.CalMode == cmFullScale;
}

void HoldWorkflow(TMainFrm &frm)
{
    frm.timer->stop();
    frm.setEnabled(false);
}

void ReleaseWorkflow(TMainFrm &frm)
{
    frm.setEnabled(true);
    frm.CalMode = cmChooseRanges;
    frm.UpdateModeView();
}
