/*
 * Translates the requests of the automatic calibration into reads and changes of the calibration
 * window's own state.
 */
#include "MainFrmCoupling.h"

#include "CardLockInWindow.h"
#include "MainUnit.h"
#include "RangeSwitches.h"

#include <QTimer>

std::optional<cardmodel::FoundCard> MainFrmLink::selectedCard() const
{
    if (!m_frm.CardFound || m_frm.LastChannel < 0)
        return std::nullopt;
    return cardmodel::cardAt(m_frm.Card.CardBase);
}

bool MainFrmLink::inTrimStep() const
{
    return m_frm.CalMode == cmMinScale || m_frm.CalMode == cmFullScale;
}

void MainFrmLink::holdWorkflow()
{
    // The timer drives the outputs in a trim step, so it must be still before something else uses
    // the card.
    m_frm.timer->stop();
    m_frm.setEnabled(false);
}

void MainFrmLink::releaseWorkflow()
{
    m_frm.setEnabled(true);
    // The window returns to range selection whatever mode it was in; UpdateModeView reads CalMode,
    // so the mode is set first.
    m_frm.CalMode = cmChooseRanges;
    m_frm.UpdateModeView();
}

cardmodel::CardLock MainFrmLink::lockCard(const std::string &holder)
{
    return LockCardInWindow(&m_frm, m_frm.Card.CardBase, holder);
}

void MainFrmLink::drawRangeDiagram(QImage &canvas, int rangeIndex) const
{
    DrawRangeDiagram(canvas, rangeIndex);
}
