/*
 * Tells a person what is wrong with the HKEY_LOCAL_MACHINE store file by checking in order that
 * the file exists, can be read as the store reads it, holds the product's key and has no damaged
 * lines. Each of the first three failures ends the check at once with a one-line problem, while
 * damaged lines still leave a usable store. A file that does not end with a line end adds a
 * warning to any usable result.
 */
#include "platform/SettingsStoreCheck.h"

#include "common/RegistryRoutines.h"
#include "platform/IniRegistry.h"
#include "platform/SettingsFileRead.h"

#include <QFileInfo>

#include <algorithm>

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
    const SettingsFileRead::Result read = SettingsFileRead::read(result.file, IniRegistry::kMaxFileBytes);
    // A dangling link also reads as Missing, so isSymLink keeps it out of this branch and it is
    // reported as unreadable instead.
    if (read.state == SettingsFileRead::Result::State::Missing && !QFileInfo(result.file).isSymLink()) {
        result.state = Result::State::Missing;
        result.problem
            = QStringLiteral("no settings store at %1; %2.").arg(result.file, QString::fromLatin1(kRemedy));
        return result;
    }
    // Read as the store reads it: a regular file, up to the store's bound,
    // which bounds what a damaged or planted file costs.
    if (read.state != SettingsFileRead::Result::State::Read) {
        const QString why = read.state == SettingsFileRead::Result::State::Missing
            ? QStringLiteral("it is a link to nothing")
            : read.why;
        result.state = Result::State::Unreadable;
        result.problem
            = QStringLiteral("%1; move it away, then %2.")
                  .arg(SettingsFileRead::unreadable(result.file, why), QString::fromLatin1(kRemedy));
        return result;
    }
    const QByteArray& text = read.bytes;
    IniRegistry::DamagedLines damagedLines;
    const IniRegistry::Tree tree = IniRegistry::parse(text, &damagedLines);
    // Any parse that yields no product key, including an empty file, stops here before damaged
    // lines are weighed.
    if (!tree.contains(IniRegistry::normalize(RegistryRoutines::productKey()).toLower())) {
        result.state = Result::State::NoProductKey;
        result.problem = QStringLiteral("the settings store %1 holds no key %2 (empty or damaged); %3.")
                             .arg(result.file, productKey, QString::fromLatin1(kRemedy));
        return result;
    }
    if (damagedLines.count > 0) {
        result.state = Result::State::Damaged;
        result.damagedLines = damagedLines.said();
        // damagedLines.settings counts the settings lost under unreadable key lines: 0 leaves the
        // sentence with a plain comma, while 1 or more picks the singular or the plural clause.
        const QString settings = damagedLines.settings == 0 ? QString()
            : damagedLines.settings == 1
            ? QStringLiteral(", and so is the setting under a key line that cannot be read;")
            : QStringLiteral(", and so are the %1 settings under a key line that cannot be read;")
                  .arg(damagedLines.settings);
        result.problem
            = QStringLiteral("the settings store %1 has lines that are no settings (%2); they are "
                             "read past%3 every other setting is read.")
                  .arg(result.file, result.damagedLines, settings.isEmpty() ? QStringLiteral(",") : settings);
    }
    // Every write ends the file with a line end; a copy cut short does not.
    if (!text.endsWith('\n') && !text.endsWith('\r')) {
        // The text after the last line end of either kind; with none, lastIndexOf gives -1 and the
        // whole file counts, cut to its first 60 bytes.
        const qsizetype lastEnd = std::max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
        QString last = QString::fromUtf8(text.mid(lastEnd + 1).left(60));
        // Shown on one line of a terminal: no control characters.
        for (QChar& c : last) {
            // Control characters and DEL become '?', so a tab or an escape sequence cannot break
            // the one-line warning.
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
