#include "platform/SettingsStoreRepair.h"

#include "common/RegistryImport.h"
#include "common/RegistryRoutines.h"
#include "common/SettingsTable.h"
#include "common/SharedFile.h"
#include "common/ShippedFiles.h"
#include "platform/DamagedCopies.h"
#include "platform/IniRegistry.h"
#include "platform/SettingsStoreCheck.h"
#include "platform/StoreLeftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SettingsStoreRepair {

namespace {

RegistryBackend::Value textValue(const QString& text)
{
    RegistryBackend::Value value{RegistryRoutines::REG_SZ, text.toUtf8()};
    value.data.append('\0');
    return value;
}

void putSetting(IniRegistry::Tree& tree, const StoredSetting& setting, const QString& text)
{
    IniRegistry::put(tree, setting.key(), setting.valueName(), textValue(text));
}

// Letters and digits only, as an installation makes them.
QString randomText(int length)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars) - 1)]);
    return text;
}

// The shipped defaults of HKEY_LOCAL_MACHINE as one store file, with a web
// user name and password of their own, as an installation makes them: the
// pages, on by default, are never open without one.
QByteArray shippedStore()
{
    IniRegistry::Tree tree = IniRegistry::parse(QByteArray());
    for (const RegistryImport::Line& line : RegistryImport::parse(ShippedFiles::defaultSettings())) {
        if (!line.key || line.key->root != RegistryRoutines::HKEY_LOCAL_MACHINE)
            continue;
        if (line.kind == RegistryImport::Line::Kind::Key)
            IniRegistry::put(tree, line.key->path);
        else if (line.kind == RegistryImport::Line::Kind::Value)
            IniRegistry::put(tree, line.key->path, line.name, textValue(line.value));
    }
    putSetting(tree, Setting::txtWWWUserName, QStringLiteral("ringvale-") + randomText(6).toLower());
    putSetting(tree, Setting::txtWWWPass, randomText(20));
    putSetting(tree, Setting::chkWWWProtect, QStringLiteral("1"));
    return IniRegistry::serialize(tree, RegistryRoutines::HKEY_LOCAL_MACHINE);
}

// Keeps the file as it was beside it and writes it again without the lines
// that are no settings, as a write would. Called under the store's lock.
Outcome dropDamagedLines(const QString& folder, const QString& file, const SettingsStoreCheck::Result& store)
{
    Outcome outcome;
    outcome.store = file;
    IniRegistry::SetAside setAside;
    if (IniRegistry(folder).setDamagedLinesAside(RegistryRoutines::HKEY_LOCAL_MACHINE, setAside)
        != RegistryBackend::Success) {
        // Said at each start until it is mended: the store is read all the same.
        outcome.failure = QStringLiteral("The settings store %1 has lines that are no settings (%2); they "
                                         "are read past, but the store could not be written without them: %3")
                              .arg(file, store.damagedLines, SharedFile::lastWriteFailure());
        return outcome;
    }
    outcome.damagedCopy = setAside.copy;
    outcome.droppedLines = setAside.lines;
    outcome.droppedSettings = setAside.settings;
    outcome.linkedTo = setAside.linkedTo;
    outcome.repaired = !setAside.copy.isEmpty();
    return outcome;
}

} // namespace

QString Outcome::message() const
{
    if (!failure.isEmpty())
        return failure;
    if (!repaired)
        return {};
    if (!droppedLines.isEmpty())
        return IniRegistry::SetAside{store, damagedCopy, droppedLines, droppedSettings, linkedTo}.message();
    return QStringLiteral("The settings could not be read, so the default settings are in use now; the "
                          "damaged settings are kept in %1.")
        .arg(damagedCopy);
}

Outcome repairIfDamaged(const QString& folder)
{
    Outcome outcome;
    if (!SettingsStoreCheck::check(folder).damaged())
        return outcome;
    const QString file = IniRegistry(folder).fileFor(RegistryRoutines::HKEY_LOCAL_MACHINE);
    const SharedFileLock lock(file);
    // Looked at again under the lock: the other program may have repaired it.
    const SettingsStoreCheck::Result store = SettingsStoreCheck::check(folder);
    if (!store.damaged())
        return outcome;
    if (store.state == SettingsStoreCheck::Result::State::Damaged)
        return dropDamagedLines(folder, file, store);
    outcome.store = file;
    StoreLeftovers::removeKilledWrites(file);
    DamagedCopies::makeRoomForOne(file);
    const QString copy = DamagedCopies::nextName(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(copy).constData()) != 0) {
        outcome.failure
            = QStringLiteral("The settings could not be read, and could not be kept aside (%1): %2")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)), store.problem);
        return outcome;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    outcome.damagedCopy = copy;
    if (!SharedFile::writeAtomically(
            file, shippedStore(), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        outcome.failure = QStringLiteral("The settings could not be read; they are kept in %1, but the "
                                         "default settings could not be written: %2")
                              .arg(copy, SharedFile::lastWriteFailure());
        return outcome;
    }
    outcome.repaired = true;
    return outcome;
}

} // namespace SettingsStoreRepair
