// The main window's tray reactions, the tray blink, the clock in the status
// bar and the details pane's menu.
#include "common/ProductTitle.h"
#include "desktop/shell/frmMain.h"

#include "common/Clock.h"
#include "common/DateTimeText.h"
#include "common/SettingsTable.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/shell/frmSysTray.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

// Shows a tray balloon only when the tray object exists; ShowBalloonTip takes the message before
// the title.
void frmMain::DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg)
{
    if (m_frmSysTray)
        m_frmSysTray->ShowBalloonTip(sMsg, sTitle, TrayIcon::Information, kBalloonMs);
}

// Ends the blink: stops tmrBlink, puts the default icon back and marks both the icon and the main
// window as shown again.
void frmMain::RestoreTrayIcon()
{
    tmrBlink.stop();
    m_bTrayIconHidden = false;
    if (m_frmSysTray)
        m_frmSysTray->IconHandle(frmSysTray::DefaultIcon());
    m_state.bMainHidden = false;
}

// Button 2 raises the window and opens the menu under the stShow key at the cursor. Button 1 shows
// the window, or only a balloon while the program is still starting. Other buttons do nothing.
void frmMain::m_frmSysTray_SysTrayMouseDown(qint32 button)
{
    if (button == 2) {
        raise();
        m_cMenu.ShowPopupMenu(m_cMenu.IndexForKey(QStringLiteral("stShow")), QCursor::pos());
    } else if (button == 1) {
        if (m_state.bStartingUp)
            DisplayBallonCallSetails(ProductTitle(), g_sTrans(18));
        else
            ShowWindow();
    }
}

void frmMain::m_frmSysTray_SysTrayMouseUp(qint32)
{
    RestoreTrayIcon();
}

// Shows the window only while the current call is quiet.
void frmMain::m_frmSysTray_BalloonClicked()
{
    if (m_client->call().isQuiet())
        ShowWindow();
}

// Each tick swaps between the default icon and an empty one, so the tray icon blinks until
// RestoreTrayIcon stops the timer.
void frmMain::tmrBlink_Timer()
{
    if (!m_frmSysTray)
        return;
    if (m_bTrayIconHidden) {
        m_frmSysTray->IconHandle(frmSysTray::DefaultIcon());
        m_bTrayIconHidden = false;
    } else {
        m_frmSysTray->IconHandle(QIcon());
        m_bTrayIconHidden = true;
    }
}

// Writes the date and time into panel 1 on every tick. The formatted date is compared with the
// last one seen, so the second folder button's key is refreshed on the first tick and after each
// change of date.
void frmMain::tmrStatus_Timer()
{
    const QDateTime now = Clock::instance().now();
    SetPanelText(1,
        DateTimeText::formatDate(now.date()) + QStringLiteral(" - ")
            + DateTimeText::formatMediumTime(now.time()));
    const QString today = DateTimeText::formatDate(now.date());
    if (today != m_state.sToday) {
        m_state.sToday = today;
        // Skipped while the folder bar holds fewer than two buttons.
        if (toolbar2Buttons.size() > 1)
            toolbar2Buttons.at(1)->setData(TodayKey());
    }
}

void frmMain::PicCallDetails_MouseDown(const QPoint& globalPosition)
{
    m_cMenu.ShowPopupMenu(m_cMenu.IndexForKey(QStringLiteral("rcViewBG")), globalPosition);
}

void frmMain::PickPaneColour(bool background)
{
    // A cancelled dialog or a negative colour value changes nothing. Otherwise the pane shows the
    // colour before it is written, so a failed write leaves the new colour on screen and reports
    // the failure.
    const ColorChoice choice = m_state.services.FileDialogs().ShowColorDialog(this, 0);
    if (choice.Cancelled || choice.Color < 0)
        return;
    const QColor colour = ColorFromColorRef(choice.Color);
    if (background)
        SetPaneColours(colour, PaneTextColour());
    else
        SetPaneColours(PaneBackColour(), colour);
    if (!WriteSetting(background ? Setting::picBG : Setting::picFont, StoredColourText(colour)))
        ShowWriteFailure(
            m_state.services.Dialogs(), QStringLiteral("The details pane's colour was not saved"));
    // The events window shows the stored colours in its boxes.
    if (auto* events = qobject_cast<frmEvents*>(m_windows.loaded(QStringLiteral("frmEvents"))))
        events->SetBoxColour(background ? events->picBG : events->picFont, colour);
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    RestoreTrayIcon();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Seen again (un-minimised or brought forward): the blink has done its work.
    if ((event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible())
        || (event->type() == QEvent::ActivationChange && isActiveWindow()))
        RestoreTrayIcon();
}

// Three reactions, none of which stops the event: the top strip's layout request redoes the
// layout, the line status panel's resize or show refits it, and a press on the details pane opens
// its menu.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picHolder && event->type() == QEvent::LayoutRequest)
        Form_Resize();
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && m_panels.size() >= kLineStatusPanel && watched == m_panels.at(kLineStatusPanel - 1))
        FitStatusPanel();
    if (watched == PicCallDetails && event->type() == QEvent::MouseButtonPress)
        PicCallDetails_MouseDown(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return QMainWindow::eventFilter(watched, event);
}
