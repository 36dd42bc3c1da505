#include "service/web/WebAccessSettings.h"

#include "common/SettingsTable.h"
#include "service/core/CallOptions.h"

#include <limits>

namespace {

// A missing value, one that is not a whole number, or one outside qint32, such as 3000000000,
// reads as 0.
qint32 number(const StoredSetting& setting)
{
    const std::optional<qint64> n = readWholeNumber(SettingText(setting));
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(*n);
}

} // namespace

WebAccessSettings LoadWebAccessSettings()
{
    WebAccessSettings settings;
    settings.RCWWWAllow = number(Setting::chkAllowWWWRemoteAccess);
    settings.RCWWWPort = number(Setting::txtWWWPort);
    // Fails closed: the calls page can delete calls.
    settings.RCWWWProtect = StoredSettingText(Setting::chkWWWProtect) == u"0" ? 0 : 1;
    settings.RCWWWUserName = SettingText(Setting::txtWWWUserName);
    settings.RCWWWPass = SettingText(Setting::txtWWWPass);
    return settings;
}

bool RemoteAccessAllowed()
{
    const std::optional<bool> allowed = readFlag(SettingText(Setting::chkAllowWWWRemoteAccess));
    // A missing or unreadable flag keeps the server from starting.
    return allowed.value_or(false);
}
