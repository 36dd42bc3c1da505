// The hub's mail channel and the mail form it keeps loaded.
#include "desktop/foundation/MailQueue.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmProc.h"

void frmProc::LoadMailForm(std::unique_ptr<frmMAPI> form)
{
    if (m_frmMAPI)
        return;
    m_frmMAPI = form ? std::move(form) : std::make_unique<frmMAPI>();
    m_frmMAPI->Form_Load();
    connect(&client, &ServiceClient::mailRequested, m_frmMAPI.get(), &frmMAPI::SendByQ);
}

void frmProc::UnloadMailForm()
{
    if (m_frmMAPI)
        m_frmMAPI->Form_Unload();
}
