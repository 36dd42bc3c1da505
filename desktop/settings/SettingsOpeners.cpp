#include "desktop/settings/SettingsOpeners.h"

#include <cstdio>

namespace {

class MissingWindows final : public RecordedOpeners {
public:
    void ShowJournal(QWidget* owner) override
    {
        // The base call runs first, so the count rises on every call, even after the notice has
        // been printed.
        RecordedOpeners::ShowJournal(owner);
        sayOnce(m_journalSaid, "the journal viewer");
    }
    void ShowCallerIdSetup(QWidget* owner, ServiceClient* client) override
    {
        RecordedOpeners::ShowCallerIdSetup(owner, client);
        sayOnce(m_callerIdSaid, "the caller-ID set-up");
    }

private:
    // Each window has its own flag, so the journal notice and the caller-ID notice are each
    // printed once.
    static void sayOnce(bool& said, const char* what)
    {
        if (said)
            return;
        said = true;
        std::fprintf(stderr, "Ringvale: %s is not part of this program yet\n", what);
        std::fflush(stderr);
    }
    bool m_journalSaid = false;
    bool m_callerIdSaid = false;
};

SettingsOpeners*& installedSettingsOpeners()
{
    static SettingsOpeners* openers = nullptr;
    return openers;
}

} // namespace

void RecordedOpeners::ShowJournal(QWidget*)
{
    ++journalShown;
}

void RecordedOpeners::ShowCallerIdSetup(QWidget*, ServiceClient*)
{
    ++callerIdSetupShown;
}

SettingsOpeners& CurrentSettingsOpeners()
{
    static MissingWindows standIn;
    SettingsOpeners* openers = installedSettingsOpeners();
    return openers ? *openers : standIn;
}

void SetSettingsOpeners(SettingsOpeners* openers)
{
    installedSettingsOpeners() = openers;
}
