#include "platform/SettingsStoreCheck.h"

#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"
#include "platform/IniRegistry.h"

#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace SettingsStoreCheck {

namespace {

const char* const kRemedy
    = "run `make run`, or `ringvale-reg import data/Defaults.reg` from the source folder";

} // namespace

Result check(const QString& folder)
{
    Result result;
    result.file = IniRegistry(folder).fileFor(RegistryRoutines::HKEY_LOCAL_MACHINE);
    const QString productKey = u"HKLM\\" + RegistryRoutines::productKey();
    const QFileInfo info(result.file);
    if (!info.exists() && !info.isSymLink()) {
        result.state = Result::State::Missing;
        result.problem
            = QStringLiteral("no settings store at %1; %2.").arg(result.file, QString::fromLatin1(kRemedy));
        return result;
    }
    // Read as the store reads it: what the file holds, up to the store's
    // bound, which bounds what a damaged or planted file costs.
    QString reason;
    std::optional<QByteArray> read;
    if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else
        read = SharedFile::readBounded(result.file, IniRegistry::kMaxFileBytes, &reason);
    if (!read) {
        result.state = Result::State::Unreadable;
        result.problem = QStringLiteral("cannot read the settings store %1: %2; move it away, then %3.")
                             .arg(result.file, reason, QString::fromLatin1(kRemedy));
        return result;
    }
    const QByteArray& text = *read;
    IniRegistry::DamagedLines damagedLines;
    const IniRegistry::Tree tree = IniRegistry::parse(text, &damagedLines);
    if (!tree.contains(IniRegistry::normalize(RegistryRoutines::productKey()).toLower())) {
        result.state = Result::State::NoProductKey;
        result.problem = QStringLiteral("the settings store %1 holds no key %2 (empty or damaged); %3.")
                             .arg(result.file, productKey, QString::fromLatin1(kRemedy));
        return result;
    }
    if (damagedLines.count > 0) {
        result.state = Result::State::Damaged;
        result.damagedLines = damagedLines.said();
        result.problem = QStringLiteral("the settings store %1 has lines that are no settings (%2); they are "
                                        "read past, every other setting is read.")
                             .arg(result.file, result.damagedLines);
    }
    // Every write ends the file with a line end; a copy cut short does not.
    if (!text.endsWith('\n')) {
        QString last = QString::fromUtf8(text.mid(text.lastIndexOf('\n') + 1).left(60));
        // Shown on one line of a terminal: no control characters.
        for (QChar& c : last) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = u'?';
        }
        result.warning = QStringLiteral("the settings store %1 ends in the middle of a line (cut short?): "
                                        "\"%2\" may be wrong; check it with ringvale-reg list.")
                             .arg(result.file, last);
    }
    return result;
}

} // namespace SettingsStoreCheck
