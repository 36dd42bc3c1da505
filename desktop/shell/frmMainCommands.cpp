// The main window's menu commands: every item of its nine menus arrives in
// m_cMenu_Click and runs the row of its key.
#include "common/ProductTitle.h"
#include "desktop/shell/frmMain.h"

#include "common/FixedRecord.h"
#include "common/SettingsTable.h"
#include "desktop/calls/CallsList.h"
#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/HelpPages.h"
#include "desktop/foundation/ProductAddresses.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/settings/frmInfo.h"
#include "desktop/shell/SavedCall.h"
#include "desktop/shell/ServiceLink.h"
#include "platform/grid/vbalGrid.h"

#include <QLabel>

namespace {

// The modes SwitchLine sends to the service; only LineAuto also sends the state's on and off
// times.
enum LineMode : qint16 { LineOn = 0, LineOff = 1, LineAuto = 2 };

// Opens the address through the state's address opener; when nothing can open it, the failure goes
// only to the warning log and the user sees nothing.
void openAddress(frmMain& w, const QString& address)
{
    if (!w.state().services.Addresses().Open(address))
        qWarning("Ringvale: nothing could open %s", qPrintable(address));
}

} // namespace

// The table is built once, on the first call, and the same list is returned for the program's
// life. Several keys share one action: "Contacts" and "srContacts" both press main toolbar button
// 4, and "Delete" and "RCC_DelCall" both press folder button 3.
const QList<frmMain::MenuCommand>& frmMain::MenuCommands()
{
    static const QList<MenuCommand> commands = {
        // The main toolbar's buttons.
        {u"Events", [](frmMain& w) { w.cToolbar1_ButtonClick(1); }},
        {u"Notice", [](frmMain& w) { w.cToolbar1_ButtonClick(2); }},
        {u"Access", [](frmMain& w) { w.cToolbar1_ButtonClick(3); }},
        {u"Contacts", [](frmMain& w) { w.cToolbar1_ButtonClick(4); }},
        {u"srContacts", [](frmMain& w) { w.cToolbar1_ButtonClick(4); }},
        {u"Properties", [](frmMain& w) { w.cToolbar1_ButtonClick(6); }},
        {u"stProporties", [](frmMain& w) { w.cToolbar1_ButtonClick(6); }},
        {u"Journal", [](frmMain& w) { w.cToolbar1_ButtonClick(7); }},
        // The folder toolbar's buttons.
        {u"Last", [](frmMain& w) { w.cToolbar2_ButtonClick(0); }},
        {u"Today", [](frmMain& w) { w.cToolbar2_ButtonClick(1); }},
        {u"Log", [](frmMain& w) { w.cToolbar2_ButtonClick(2); }},
        {u"Delete", [](frmMain& w) { w.cToolbar2_ButtonClick(3); }},
        {u"RCC_DelCall", [](frmMain& w) { w.cToolbar2_ButtonClick(3); }},
        // Windows of their own.
        {u"Dialer", [](frmMain& w) { w.OpenWindow(QStringLiteral("frmDialer")); }},
        {u"Search", [](frmMain& w) { w.OpenWindow(QStringLiteral("frmSearch")); }},
        {u"mnuHelp(3)", [](frmMain& w) { w.OpenWindow(QStringLiteral("frmAbout")); }},
        {u"Translation", [](frmMain& w) { w.OpenWindow(QStringLiteral("frmTranser")); }},
        // The line. Only the menu's OFF is remembered for the service's next
        // start, whether or not it could be sent now.
        {u"ON", [](frmMain& w) { w.SwitchLine(LineOn); }},
        {u"stOpenLine", [](frmMain& w) { w.SwitchLine(LineOn); }},
        {u"OFF",
            [](frmMain& w) {
                // Stored first: a service started now reads it.
                if (!WriteSetting(Setting::cmbLineStat, QStringLiteral("1")))
                    ShowWriteFailure(w.m_state.services.Dialogs(),
                        QStringLiteral("The line's state for the next start was not saved"));
                // Runs whether or not the setting was written; a failed write only shows its note
                // first.
                w.SwitchLine(LineOff);
            }},
        {u"stCloseLine", [](frmMain& w) { w.SwitchLine(LineOff); }},
        {u"AUTO", [](frmMain& w) { w.SwitchLine(LineAuto); }},
        // The window itself.
        {u"stShow", [](frmMain& w) { w.ShowWindow(); }},
        {u"Hide", [](frmMain& w) { w.close(); }},
        {u"Exit", [](frmMain& w) { w.ExitWithNote(); }},
        {u"stExit", [](frmMain& w) { w.ExitWithNote(); }},
        // The call list.
        {u"BackMsg", [](frmMain& w) { w.MoveSelectedCall(-1); }},
        {u"NextMsg", [](frmMain& w) { w.MoveSelectedCall(1); }},
        {u"RCC_CallProp",
            [](frmMain& w) {
                // The call list exists only once the window has loaded; before that this item does
                // nothing.
                if (w.m_callsList)
                    w.m_callsList->vbalGrid1_DblClick();
            }},
        {u"Edit", [](frmMain& w) { w.EditCallContact(); }},
        {u"RCC_CreateEditContact", [](frmMain& w) { w.EditCallContact(); }},
        {u"SaveToPC", [](frmMain& w) { SaveSelectedCall(*w.vbalGrid1, &w, w.m_state.services); }},
        {u"RCC_SaveToPC", [](frmMain& w) { SaveSelectedCall(*w.vbalGrid1, &w, w.m_state.services); }},
        // The details pane.
        {u"rcErase",
            [](frmMain& w) {
                // Only what the six labels show and the picture are cleared; nothing is stored or
                // sent to the service.
                for (QLabel* label : {w.lblMainCallerName, w.lblMainCallerNumber, w.lblMainContactName,
                         w.lblMainDate, w.lblMainRingNum, w.lblMainTime})
                    label->clear();
                w.imgMainCallerPic->clear();
            }},
        {u"rcViewBG", [](frmMain& w) { w.PickPaneColour(true); }},
        {u"rcViewFont", [](frmMain& w) { w.PickPaneColour(false); }},
        // Help and the web.
        {u"mnuHelp(0)", [](frmMain& w) { ShowHelpStart(w.m_state.services.Addresses()); }},
        {u"support",
            [](frmMain& w) { ShowHelpPage(w.m_state.services.Addresses(), QStringLiteral("support")); }},
        {u"mnuHelp(1)", [](frmMain& w) { openAddress(w, ProductPageAddress()); }},
        {u"ChkForNewVer",
            [](frmMain& w) {
                openAddress(w, UpdateCheckAddress(w.m_state.sInstallationId, ProductVersion()));
            }},
    };
    return commands;
}

// Turns the clicked item's number into its key and runs the first matching row; a key with no row
// does nothing.
void frmMain::m_cMenu_Click(qint32 itemNumber)
{
    const QString key = m_cMenu.ItemKey(itemNumber);
    for (const MenuCommand& command : MenuCommands()) {
        // The comparison is exact code unit by code unit, so case and spacing must match the key
        // in the table.
        if (key == QStringView(command.key)) {
            command.run(*this);
            return;
        }
    }
}

void frmMain::SwitchLine(qint16 mode)
{
    // The sending step may run later, once a restarted service listens, so the automatic times are
    // read from the state when it runs, not when the item was clicked.
    const auto send = [this, mode] {
        const bool automatic = mode == LineAuto;
        SendModemState(m_client, m_state, mode, automatic ? m_state.sTimeOn : QString(),
            automatic ? m_state.sTimeOff : QString());
    };
    // With no link, or a service that is not lost, the mode goes out at once; a lost service gets
    // the same step to run once it is started.
    if (m_link && m_link->serviceLost()) {
        m_link->StartLostService(send);
        return;
    }
    send();
}

void frmMain::ExitWithNote()
{
    // Closing the desktop leaves the service running: say so until the box
    // was ticked once.
    const QString answered = SettingText(Setting::ServiceMSG);
    // The note appears only in service mode, while the setting is "0" or was never stored; the
    // program exits whether or not the note was shown.
    if (m_state.bServiceMode && (answered == u"0" || answered.isEmpty()))
        ShowServiceExitNote(m_state.services, this);
    ExitApp();
}

void frmMain::MoveSelectedCall(qint32 step)
{
    // Rows are numbered from 1. For example, with row 1 selected a step of -1 gives 0, which is
    // outside 1..Rows(), so the selection stays; stepping past the last row is ignored in the same
    // way.
    const qint32 row = vbalGrid1->SelectedRow() + step;
    if (row >= 1 && row <= vbalGrid1->Rows())
        vbalGrid1->SetSelectedRow(row);
}

void frmMain::EditCallContact()
{
    // An empty list opens no contact window.
    if (vbalGrid1->Rows() < 1)
        return;
    const qint32 row = vbalGrid1->SelectedRow();
    const QString callerName = vbalGrid1->CellText(row, CallColumn::CallerName);
    const QString callerNumber = vbalGrid1->CellText(row, CallColumn::CallerNumber);
    // The number alone decides: a contact may be stored under another name.
    ContactRecord record;
    // Returns the matching record's index, or -1 when no stored contact has this number.
    const qint32 found = FindContactRecordByNumber(callerName, callerNumber, record);
    WindowRequest request;
    // An unknown number opens the contact window with the caller's name and number to start a new
    // contact; a known one opens the stored contact by its record, with its name stripped of
    // blanks and then of surrounding whitespace.
    if (found == -1) {
        request.callerName = callerName;
        request.callerNumber = callerNumber;
    } else {
        request.contactName = FixedRecord::trimBlanks(record.ContactName).trimmed();
        request.contactRecord = found;
    }
    m_windows.open(QStringLiteral("frmContact"), request);
}

void frmMain::OpenWindow(const QString& name)
{
    // Sent without a request, so the window gets no caller or contact to show.
    m_windows.open(name);
}
