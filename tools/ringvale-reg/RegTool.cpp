/*
 * Reads and changes the settings store from a shell. runRegTool parses a root-prefixed key and
 * builds a RegistryRoutines object for exactly that path. It then runs get, set, create, delete or
 * list on that object, while import applies a file of key and value lines. When something fails,
 * the store is asked why it cannot be read and SharedFile why the last write failed, so the
 * message names the actual cause rather than a missing key. Exit status is 0 on success, 1 when
 * the store refuses or lacks the key or value, and 2 for bad arguments or an unreadable import
 * file.
 */
#include "tools/ringvale-reg/RegTool.h"

#include "common/RegistryBackend.h"
#include "common/RegistryImport.h"
#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"

#include <QFile>

namespace {

using RegistryImport::KeyName;
using RegistryImport::parseKey;

// Why the last change failed when the store could not be written, else the
// guess given.
QString whyNot(QStringView guess)
{
    const QString reason = SharedFile::lastWriteFailure();
    // With a write failure recorded, its reason replaces the guess, prefixed by ": "; otherwise
    // the guess comes back as given, such as " (is it there?)" for deleting a value.
    return reason.isEmpty() ? guess.toString() : QStringLiteral(": ") + reason;
}

// Why the root key's store cannot be read, when it cannot: said instead of
// "no key", which would send a person looking for the wrong fault.
QString unreadableStore(qint32 root)
{
    RegistryBackend* store = RegistryBackend::current();
    // With no current backend the result is empty, which callers treat as a readable store.
    return store ? store->readProblem(root) : QString();
}

// An object whose key is exactly the given path.
RegistryRoutines objectFor(const KeyName& key)
{
    return RegistryRoutines(key.root, key.path, QString());
}

QString printable(const QVariant& value)
{
    // Binary values print as lowercase hexadecimal, e.g. bytes 0x01 0xAB give "01ab"; everything
    // else uses QVariant's string form.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toHex());
    return value.toString();
}

int importFile(const QString& fileName, bool keep, QTextStream& err)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "ringvale-reg: cannot read " << fileName << "\n";
        return 2;
    }
    using Kind = RegistryImport::Line::Kind;
    // Values of a key that could not be created have nowhere to go.
    bool keyMade = false;
    int failures = 0;
    for (const RegistryImport::Line& line : RegistryImport::parse(file.readAll())) {
        const QString where = fileName + u':' + QString::number(line.number) + QStringLiteral(": ");
        if (line.kind == Kind::Key || line.kind == Kind::BadKey) {
            // A key line that failed to parse has no key and counts as a failure; keyMade then
            // stays false until the next good key line.
            keyMade = line.key && !objectFor(*line.key).CreateKey(QString()).isEmpty();
            if (!keyMade) {
                err << where << "cannot create key " << line.text << "\n";
                ++failures;
            }
            continue;
        }
        // Values under a key that was not made get the same message as malformed lines, each one
        // adding to failures.
        if (line.kind == Kind::NotAValue || !keyMade) {
            err << where << "not a value line\n";
            ++failures;
            continue;
        }
        const RegistryRoutines reg = objectFor(*line.key);
        // With --keep, values already present are skipped; absent ones are still written.
        if (keep && reg.hasValue(line.name))
            continue;
        if (!reg.setString(line.name, line.value)) {
            err << where << "cannot write " << line.name << whyNot(u"") << "\n";
            ++failures;
        }
    }
    // The import goes on after errors, so any failure gives 1 even when other lines were applied.
    return failures == 0 ? 0 : 1;
}

const char* const kHelp
    = "usage: ringvale-reg COMMAND KEY [NAME [VALUE]]\n"
      "Reads and changes the settings store: $RINGVALE_REGISTRY, else\n"
      "$XDG_CONFIG_HOME/Ringvale (normally ~/.config/Ringvale).\n"
      "\n"
      "  get KEY NAME            print the value\n"
      "  set KEY NAME VALUE      write a string value (the key must exist)\n"
      "  create KEY              create a key and its parents\n"
      "  delete KEY NAME         delete a value\n"
      "  delete KEY              delete a key with everything below it\n"
      "  list KEY                subkeys as \"NAME\\\", then values as \"NAME=VALUE\"\n"
      "  import FILE [--keep]    apply a file of [KEY] lines and NAME=VALUE lines;\n"
      "                          --keep leaves values that are set alone\n"
      "\n"
      "KEY begins with its root: HKLM, HKCU, HKCR (or HKEY_LOCAL_MACHINE, ...),\n"
      "then the path with backslashes; quote it in a shell, e.g.\n"
      "  ringvale-reg get 'HKLM\\SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabGeneral' ChkRunAsProc\n"
      "Values are taken and printed as they are, no escapes; binary values print\n"
      "as hexadecimal digits.\n"
      "\n"
      "Exit status: 0 done; 1 no such value or key, the store cannot be read (it\n"
      "is no regular file, or larger than 64 MiB), or it could not be written (a\n"
      "line of an import that failed); 2 bad arguments, or the import file cannot\n"
      "be read.\n";

} // namespace

int runRegTool(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString command = args.value(0);
    // Help is given only when it is the sole argument.
    if (args.size() == 1 && (command == u"--help" || command == u"-h" || command == u"help")) {
        out << kHelp;
        return 0;
    }
    // import is checked before key parsing, since its second argument is a file name, not a key;
    // "--keep" is accepted only as the third argument.
    if (command == u"import" && (args.size() == 2 || (args.size() == 3 && args[2] == u"--keep")))
        return importFile(args[1], args.size() == 3, err);

    // args.value(1) is empty when missing, and the size check below rejects that case as well.
    const auto key = parseKey(args.value(1));
    if (args.size() < 2 || !key) {
        err << "usage: ringvale-reg get|set|create|delete|list KEY [NAME [VALUE]]\n"
               "       ringvale-reg import FILE [--keep]\n"
               "KEY begins with HKLM, HKCU or HKCR; ringvale-reg --help tells more\n";
        return 2;
    }
    const RegistryRoutines reg = objectFor(*key);

    // Each command matches only with its exact argument count; anything else ends at the final
    // error with status 2.
    if (command == u"get" && args.size() == 3) {
        const QVariant value = reg.GetRegistryValue(args[2]);
        if (!value.isValid()) {
            // An unreadable store is reported first, then a missing value in an existing key, then
            // a missing key.
            if (const QString problem = unreadableStore(key->root); !problem.isEmpty())
                err << "ringvale-reg: " << problem << "\n";
            else if (reg.KeyExists())
                err << "ringvale-reg: no value " << args[2] << " in " << args[1] << "\n";
            else
                err << "ringvale-reg: no key " << args[1] << "\n";
            return 1;
        }
        out << printable(value) << "\n";
        return 0;
    }
    if (command == u"set" && args.size() == 4) {
        if (reg.setString(args[2], args[3]))
            return 0;
        err << "ringvale-reg: cannot write " << args[2] << " in " << args[1] << whyNot(u"") << "\n";
        return 1;
    }
    if (command == u"create" && args.size() == 2) {
        if (!reg.CreateKey(QString()).isEmpty())
            return 0;
        err << "ringvale-reg: cannot create " << args[1] << whyNot(u"") << "\n";
        return 1;
    }
    if (command == u"delete" && args.size() == 3) {
        // A result of 0 counts as deleted; any other value is a failure.
        if (reg.DeleteValue(args[2]) == 0)
            return 0;
        err << "ringvale-reg: cannot delete " << args[2] << " in " << args[1] << whyNot(u" (is it there?)")
            << "\n";
        return 1;
    }
    if (command == u"delete" && args.size() == 2) {
        // section(..., 0, -2) drops the last path part: "A\B\C" gives the parent "A\B", and
        // section(..., -1) gives the leaf "C".
        const KeyName parent{key->root, key->path.section(u'\\', 0, -2)};
        // Whether the key is gone is what counts: one that was never there
        // is deleted all the same.
        static_cast<void>(objectFor(parent).DeleteKey(key->path.section(u'\\', -1)));
        // Success is judged by whether the key exists afterwards, not by DeleteKey's result.
        if (!reg.KeyExists())
            return 0;
        err << "ringvale-reg: cannot delete " << args[1] << whyNot(u"") << "\n";
        return 1;
    }
    if (command == u"list" && args.size() == 2) {
        if (!reg.KeyExists()) {
            const QString problem = unreadableStore(key->root);
            err << "ringvale-reg: " << (problem.isEmpty() ? QStringLiteral("no such key") : problem) << "\n";
            return 1;
        }
        // Subkeys come first, each ending in a backslash, then the values as NAME=VALUE.
        for (const QString& name : RegistryRoutines::EnumRegistryKeys(key->root, key->path))
            out << name << "\\\n";
        for (const auto& [name, value] : RegistryRoutines::EnumRegistryValuesWithData(key->root, key->path))
            out << name << "=" << printable(value) << "\n";
        return 0;
    }
    err << "ringvale-reg: unknown command or wrong number of arguments\n";
    return 2;
}
