#include "MainFrmCoupling.h"

#include "CardList.h"
#include "CardLookup.h"
#include "MainUnit.h"

#include <QTimer>

bool HasCard(const TMainFrm &frm)
{
    return frm.CardFound && frm.LastChannel >= 0;
}

autocal::CardKey SelectedCardKey(const TMainFrm &frm)
{
    return {DeviceIdOf(frm.LastChannel + 1), frm.Card.CardBase};
}

QString SelectedCardModel(const TMainFrm &frm)
{
    return QString::fromStdString(cli::cardModel(SelectedCardKey(frm).deviceId, frm.LastChannel + 1));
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
