/*
 * Sends each RegistryRoutines operation to the store that RegistryBackend::current returns, on the
 * key made of the object's key root and section under its root key. With no store installed, every
 * operation gives its empty or failing result. Values are kept as typed bytes: SetRegistryValue
 * writes strings as UTF-8 with a closing NUL and numbers as four little-endian bytes, and decode
 * turns those bytes back into a QVariant, giving the fallback when they are too short. Writes that
 * meet a missing key create it and try once more.
 */
#include "common/RegistryRoutines.h"

#include "common/RegistryBackend.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>

QString RegistryRoutines::productKey()
{
    return QStringLiteral("SOFTWARE\\Brask\\Ringvale 1.1");
}

RegistryRoutines::RegistryRoutines(qint32 root, const QString& keyRoot, const QString& subkey)
    : m_hkey(root)
    , m_keyRoot(keyRoot)
    , m_subkey(subkey)
{
}

RegistryRoutines RegistryRoutines::forProduct(const QString& subkey)
{
    return RegistryRoutines(HKEY_LOCAL_MACHINE, productKey(), subkey);
}

bool RegistryRoutines::KeyExists() const
{
    RegistryBackend* store = RegistryBackend::current();
    return store && store->keyExists(m_hkey, objectKey());
}

QString RegistryRoutines::CreateKey(const std::optional<QString>& name) const
{
    RegistryBackend* store = RegistryBackend::current();
    // With no name the object's own section is created; a given name takes the section's place,
    // giving keyRoot\name.
    const QString key = m_keyRoot + u'\\' + name.value_or(m_subkey);
    if (store && store->createKey(m_hkey, key))
        return QStringLiteral("0");
    return {};
}

qint32 RegistryRoutines::DeleteKey(const QString& name) const
{
    // The store's answer is dropped: the result is 0 whether or not anything was deleted, and also
    // with no store.
    if (RegistryBackend* store = RegistryBackend::current())
        store->deleteKey(m_hkey, m_keyRoot + u'\\' + name);
    return 0;
}

qint32 RegistryRoutines::DeleteValue(const QString& name) const
{
    RegistryBackend* store = RegistryBackend::current();
    // Without a store the answer is NotFound (2), the same as for a missing value.
    if (!store)
        return RegistryBackend::NotFound;
    return store->deleteValue(m_hkey, objectKey(), name);
}

QStringList RegistryRoutines::EnumRegistryKeys(qint32 root, const QString& keyPath)
{
    RegistryBackend* store = RegistryBackend::current();
    if (!store)
        return {};
    // A missing key gives an empty list, the same as a key with no subkeys.
    return store->subkeys(root, keyPath).value_or(QStringList());
}

QStringList RegistryRoutines::EnumRegistryValues(qint32 root, const QString& keyPath)
{
    RegistryBackend* store = RegistryBackend::current();
    if (!store)
        return {};
    return store->valueNames(root, keyPath).value_or(QStringList());
}

QList<std::pair<QString, QVariant>> RegistryRoutines::EnumRegistryValuesWithData(
    qint32 root, const QString& keyPath)
{
    RegistryBackend* store = RegistryBackend::current();
    if (!store)
        return {};
    QList<std::pair<QString, QVariant>> found;
    // Each value is decoded with an invalid fallback, so a value that is too short or of an
    // unknown type stays in the list as an invalid QVariant.
    for (const auto& [name, value] :
        store->values(root, keyPath).value_or(QList<std::pair<QString, RegistryBackend::Value>>()))
        found.append({name, decode(qint32(value.type), value.data, QVariant())});
    return found;
}

QVariant RegistryRoutines::GetRegistryValue(const QString& name, const QVariant& fallback) const
{
    RegistryBackend* store = RegistryBackend::current();
    RegistryBackend::Value value;
    // Any result but Success, including a missing key, gives the caller's fallback without calling
    // decode.
    if (!store || store->queryValue(m_hkey, objectKey(), name, value) != RegistryBackend::Success)
        return fallback;
    return decode(qint32(value.type), value.data, fallback);
}

namespace {

// Replaces each %NAME% with that environment variable's value: with A set to "b", "x%A%y" becomes
// "xby". The pattern needs at least one character between the signs, so "%%" is kept as written.
QString expandEnvironment(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QByteArray variable = match.captured(1).toLocal8Bit();
        if (qEnvironmentVariableIsSet(variable.constData()))
            result += qEnvironmentVariable(variable.constData());
        else
            result += match.captured(0); // unknown references stay as written
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

} // namespace

QVariant RegistryRoutines::decode(qint32 type, const QByteArray& data, const QVariant& fallback)
{
    // A REG_SZ of bytes "ab\0" (n = 3) keeps the first n-1 bytes, "ab": the last byte is taken as
    // the closing NUL and is not checked. Zero bytes means no string at all, so the fallback is
    // returned.
    const qsizetype n = data.size();
    switch (type) {
    case REG_SZ:
        if (n == 0)
            return fallback;
        return QString::fromUtf8(data.left(n - 1));
    case REG_EXPAND_SZ:
        if (n == 0)
            return fallback;
        return expandEnvironment(QString::fromUtf8(data.left(n - 1)));
    case REG_BINARY:
        return data;
    case REG_DWORD:
        if (n < 4)
            return fallback;
        // Reads only the first four bytes, little-endian, and ignores any more: 2A 00 00 00 gives
        // 42.
        return qint32(qFromLittleEndian<quint32>(data.constData()));
    case REG_MULTI_SZ: {
        // The last two bytes are dropped, so "a\0b\0\0" (6 bytes) gives the single QString "a\0b"
        // with NUL separators. A list whose first entry is empty counts as missing.
        if (n < 2)
            return fallback;
        const QString text = QString::fromUtf8(data.left(n - 2));
        if (text.section(QChar(0), 0, 0).isEmpty())
            return fallback;
        return text;
    }
    default:
        return fallback;
    }
}

bool RegistryRoutines::SetRegistryValue(const QString& name, const QVariant& value, qint32 type) const
{
    RegistryBackend* store = RegistryBackend::current();
    if (!store)
        return false;
    RegistryBackend::Value stored;
    stored.type = quint32(type);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
        // All three string types are stored the same way, as UTF-8 plus one NUL.
        stored.data = value.toString().toUtf8();
        stored.data.append('\0');
        break;
    case REG_BINARY:
        stored.data = value.toByteArray();
        break;
    case REG_DWORD: {
        bool ok = false;
        const qint32 number = value.toInt(&ok);
        // A QVariant that does not convert to int fails the write before the store is touched.
        if (!ok)
            return false;
        stored.data.resize(4);
        qToLittleEndian<quint32>(quint32(number), stored.data.data());
        break;
    }
    default:
        // Nothing can be written for an unknown type: that is a failure.
        return false;
    }
    // A key the installation did not make is made now: the value is stored,
    // never lost.
    int result = store->setValue(m_hkey, objectKey(), name, stored);
    // Only NotFound leads to a create and one more try; any other code goes straight to the
    // result.
    if (result == RegistryBackend::NotFound && store->createKey(m_hkey, objectKey()))
        result = store->setValue(m_hkey, objectKey(), name, stored);
    return result == RegistryBackend::Success;
}

namespace {

bool isThisComputer(const QString& computer)
{
    QString name = computer;
    // Leading backslashes are stripped, so "\\host" compares as "host". An empty name, this host's
    // name in any case, or localhost counts as this computer.
    while (name.startsWith(u'\\'))
        name.remove(0, 1);
    return name.isEmpty() || name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
        || name.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

QVariant RegistryRoutines::ReadRemoteRegistryValue(
    const QString& computer, qint32 root, const QString& name, const std::optional<QString>& keyPath) const
{
    if (!isThisComputer(computer))
        return QStringLiteral("Error!");
    // An empty section makes the object's key the path itself.
    const RegistryRoutines local(root, keyPath.value_or(objectKey()), QString());
    // No fallback is passed, so a missing value gives an invalid QVariant.
    return local.GetRegistryValue(name);
}

bool RegistryRoutines::WriteRemoteRegistryValue(const QString& computer, qint32 root, const QString& name,
    const QVariant& value, qint32 type, const std::optional<QString>& keyPath) const
{
    if (!isThisComputer(computer))
        return false;
    // An empty section makes the object's key the path itself.
    RegistryRoutines local(root, keyPath.value_or(objectKey()), QString());
    return local.SetRegistryValue(name, value, type);
}

bool RegistryRoutines::ReplaceStringValues(const QList<std::pair<QString, QString>>& values) const
{
    RegistryBackend* store = RegistryBackend::current();
    if (!store)
        return false;
    QList<std::pair<QString, RegistryBackend::Value>> stored;
    stored.reserve(values.size());
    for (const auto& [name, text] : values) {
        RegistryBackend::Value value;
        // Each text gets the same UTF-8-plus-NUL bytes that SetRegistryValue writes, so decode
        // reads it back as a string.
        value.type = REG_SZ;
        value.data = text.toUtf8();
        value.data.append('\0');
        stored.append({name, value});
    }
    int result = store->replaceValues(m_hkey, objectKey(), stored);
    // A missing key is created and the replace is tried once more; any other failure returns false
    // without a retry.
    if (result == RegistryBackend::NotFound && store->createKey(m_hkey, objectKey()))
        result = store->replaceValues(m_hkey, objectKey(), stored);
    return result == RegistryBackend::Success;
}

QString RegistryRoutines::TrimNull(QString& text)
{
    // Cuts the text at its first NUL and also returns it, so "ab\0cd" becomes "ab". Text with no
    // NUL is left as it is.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}
