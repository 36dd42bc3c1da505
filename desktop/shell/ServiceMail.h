#pragma once

#include <memory>

class BackendFactory;
class ServiceClient;
class frmMAPI;

// The mail form of the run (frmMAPI) and what feeds it: once loaded, the
// service's mail requests on 311 go to it, and the window registry hands it to
// the forwarding window for its test mail.
class ServiceMail {
public:
    // A form loaded without one given starts Postrun through a launcher of
    // backends.
    ServiceMail(ServiceClient& client, BackendFactory& backends);
    ~ServiceMail();
    ServiceMail(const ServiceMail&) = delete;
    ServiceMail& operator=(const ServiceMail&) = delete;

    // Loads the mail form (form, or a new one) and starts its Postrun; a
    // second load keeps the first form.
    void LoadMailForm(std::unique_ptr<frmMAPI> form = {});
    // Tells Postrun that the program ends; the waiting mails are dropped.
    void UnloadMailForm();
    // Null until loaded.
    frmMAPI* MailForm() const { return m_frmMAPI.get(); }

private:
    ServiceClient& m_client;
    BackendFactory& m_backends;
    std::unique_ptr<frmMAPI> m_frmMAPI;
};
