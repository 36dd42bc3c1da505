/*
 * Manages the background service as a systemd user unit. It builds the unit file's path under the
 * user's config folder and the arguments for systemctl show, and turns that command's reply into
 * an installed code and a state number. writeUnit checks the account, refuses to replace an
 * existing file and writes the unit text atomically, while removeUnitFile deletes the file.
 * Account names take the form domain\name with "." as the domain, because GetLogonDomain answers
 * none here.
 */
#include "desktop/shell/NTServiceControl.h"

#include "common/AppPaths.h"
#include "common/SharedFile.h"
#include "desktop/shell/ServiceUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kUnit = QStringLiteral("RingvaleSvc.service");

struct UnitState {
    qint32 status = 0; // non-zero: unreadable
    QString load;
    QString active;
};

// LoadState and ActiveState as "show" reports them.
UnitState parseUnitState(const ServiceManagerReply& reply, QString& why)
{
    // A failed command passes its status and error text through unchanged.
    if (reply.status != 0) {
        why = reply.error;
        return {reply.status, {}, {}};
    }
    std::optional<QString> load;
    std::optional<QString> active;
    for (const QByteArray& line : reply.output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // "LoadState=loaded" gives mid(10) = "loaded". A later line with the same key overwrites
        // an earlier one.
        if (text.startsWith(u"LoadState="))
            load = text.mid(10);
        else if (text.startsWith(u"ActiveState="))
            active = text.mid(12);
    }
    // If either key is missing, the result is reported as NotInstalled.
    if (!load || !active) {
        why = QStringLiteral("systemctl show gave no state for ") + kUnit;
        return {ServiceControlError::NotInstalled, {}, {}};
    }
    return {0, *load, *active};
}

qint32 stateNumber(const UnitState& state)
{
    // Any failure or a load other than "loaded", such as "not-found", gives 0. "failed" maps to 1
    // like "inactive", "active" maps to 4, and an unlisted state maps to 0.
    if (state.status != 0 || state.load != u"loaded")
        return 0;
    const QString& active = state.active;
    if (active == u"inactive" || active == u"failed")
        return 1;
    if (active == u"activating")
        return 2;
    if (active == u"deactivating")
        return 3;
    if (active == u"active")
        return 4;
    if (active == u"reloading")
        return 5;
    return 0;
}

QString configFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as systemd does.
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return config;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString GetLogonDomain()
{
    return QString();
}

QString ComposeServiceAccount(const QString& typed)
{
    // LocalSystem, and any name that already has a backslash, is returned as typed. "ops" becomes
    // ".\ops".
    if (typed == u"LocalSystem" || typed.contains(u'\\'))
        return typed;
    QString domain = GetLogonDomain();
    if (domain.isEmpty())
        domain = QStringLiteral(".");
    return domain + u'\\' + typed;
}

QString DesktopUserLogin()
{
    // The passwd entry of the real user id is used, with USER as the fallback when there is none.
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString ServiceUnitPath()
{
    // With XDG_CONFIG_HOME unset, the path is the home folder, then /.config/systemd/user/, then
    // the unit name.
    return configFolder() + QStringLiteral("/systemd/user/") + kUnit;
}

namespace ServiceUnitParts {

QString unitName()
{
    return kUnit;
}

QStringList showArguments()
{
    // Asks for exactly the two properties that parseUnitState reads.
    return {QStringLiteral("-p"), QStringLiteral("LoadState"), QStringLiteral("-p"),
        QStringLiteral("ActiveState"), kUnit};
}

State stateOf(const ServiceManagerReply& show)
{
    State result;
    const UnitState state = parseUnitState(show, result.why);
    result.state = stateNumber(state);
    result.active = state.active;
    // installed stays 0 only when the reply was read and the unit is loaded.
    if (state.status != 0) {
        result.installed = state.status;
    } else if (state.load != u"loaded") {
        result.installed = ServiceControlError::NotInstalled;
        result.why = kUnit + QStringLiteral(" is ") + state.load;
    }
    return result;
}

qint32 writeUnit(const QString& programFolder, QString& account, QString& why)
{
    account = ComposeServiceAccount(account);
    const QString login = DesktopUserLogin();
    // The account is written back in its composed form. With login "ops", "ops", ".\ops" and
    // "LocalSystem" pass, while "DOM\ops" is refused. An empty login refuses everything but
    // LocalSystem.
    if (account != u"LocalSystem" && (login.isEmpty() || account != QStringLiteral(".\\") + login)) {
        why = QStringLiteral("the service runs as the desktop's user: the account must be LocalSystem or .\\")
            + login;
        return ServiceControlError::AccountRefused;
    }
    const QString path = ServiceUnitPath();
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        why = path + QStringLiteral(" exists already");
        return ServiceControlError::UnitExists;
    }
    // The executable's name is appended to programFolder with no separator, so programFolder must
    // end in one.
    const std::optional<QByteArray> text = ServiceUnitText({programFolder + QStringLiteral("RingvaleSvc"),
        AppPaths::programFolder(), AppPaths::registryFolder(), AppPaths::runtimeBase()});
    if (!text) {
        why = QStringLiteral("a folder of the installation holds a character a unit file cannot carry");
        return ServiceControlError::UnitNotWritten;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !SharedFile::writeAtomically(path, *text)) {
        // SharedFile's own failure text is preferred when it has one.
        why = SharedFile::lastWriteFailure().isEmpty() ? QStringLiteral("cannot write ") + path
                                                       : SharedFile::lastWriteFailure();
        return ServiceControlError::UnitNotWritten;
    }
    return 0;
}

bool removeUnitFile()
{
    const QString path = ServiceUnitPath();
    // True when nothing is there. Otherwise the result is whether the removal succeeded.
    return !(QFileInfo::exists(path) || QFileInfo(path).isSymLink()) || QFile::remove(path);
}

} // namespace ServiceUnitParts
