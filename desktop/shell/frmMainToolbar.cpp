// The main toolbar's buttons.
#include "desktop/shell/frmMain.h"

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/shell/ServiceLink.h"

// Each index opens one window over the main window, by name and page, through m_windows. Index 0
// instead starts a lost service, opens the properties page in auto mode, or sends 0 while the line
// is off and 1 otherwise.
void frmMain::cToolbar1_ButtonClick(qint32 lButton)
{
    // Over the main window, on the page each button names.
    const auto open = [this](const char* name, const char* page = "") {
        WindowRequest request;
        request.owner = this;
        request.page = QString::fromLatin1(page);
        m_windows.open(QString::fromLatin1(name), request);
    };
    switch (lButton) {
    case 0:
        // With no service the line cannot be switched: the button starts it.
        if (m_link && m_link->serviceLost())
            m_link->StartLostService();
        else if (m_state.bAutoMode)
            open("frmProperties", "3");
        else
            SendModemState(m_client, m_state, m_state.bLineOff ? 0 : 1, QString(), QString());
        break;
    case 1:
        open("frmEvents", "IncommingCallEvents");
        break;
    case 2:
        open("frmForward");
        break;
    case 3:
        open("frmAccess");
        break;
    case 4:
        open("frmContactList");
        break;
    case 5:
        open("frmSearch");
        break;
    case 6:
        open("frmProperties", "1");
        break;
    case 7:
        // The wait cursor lasts only while the open call runs; cToolbar1_PointerReset clears it
        // right after.
        setCursor(Qt::WaitCursor);
        open("frmLog");
        cToolbar1_PointerReset();
        break;
    // The hidden ninth button, index 8, and any other index do nothing.
    default:
        break;
    }
}

void frmMain::cToolbar1_PointerReset()
{
    unsetCursor();
}
