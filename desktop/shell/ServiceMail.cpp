/*
 * Keeps the run's single mail form: loading adopts or builds it, starts it and routes the client's
 * mail requests to its SendByQ, while unloading reaches it only once loaded.
 */
#include "desktop/shell/ServiceMail.h"

#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/frmMAPI.h"
#include "platform/Backends.h"
#include "platform/ProgramLauncher.h"

ServiceMail::ServiceMail(ServiceClient& client, BackendFactory& backends)
    : m_client(client)
    , m_backends(backends)
{
}

ServiceMail::~ServiceMail() = default;

void ServiceMail::LoadMailForm(std::unique_ptr<frmMAPI> form)
{
    if (m_frmMAPI)
        return;
    // A form the caller hands in is used as is; otherwise a new one gets its launcher from the
    // backends.
    m_frmMAPI = form ? std::move(form) : std::make_unique<frmMAPI>(m_backends.NewProgramLauncher());
    m_frmMAPI->Form_Load();
    // Connected after Form_Load, and only on the first load, so each request reaches the one form
    // once.
    QObject::connect(&m_client, &ServiceClient::mailRequested, m_frmMAPI.get(), &frmMAPI::SendByQ);
}

void ServiceMail::UnloadMailForm()
{
    if (m_frmMAPI)
        m_frmMAPI->Form_Unload();
}
