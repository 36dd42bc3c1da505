#pragma once

#include "common/FileIdentity.h"
#include "common/RegistryBackend.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>

#include <functional>

// The settings store: the registry's model kept in one INI-like text file per
// root key (HKEY_LOCAL_MACHINE.ini, ...) in AppPaths::registryFolder().
// Every write is a locked read-modify-write with an atomic replace. Reads keep
// the parsed file while its identity (device, inode, size, modification time)
// stays and it has settled, so each read costs a stat, and a read still sees
// the other program's write at once. The files hold passwords: folder 0700,
// files 0600.
//
// File layout: "[Key\Path]" per key, then "Name=kind:data" per value, where
// kind is "sz" or "expand" (text, stored with its closing NUL), "dword"
// (decimal) or "hex(N)" (raw bytes of type N). Names and data escape %, control
// characters and the separators of the line as %XX; other UTF-8 is as is
// (platform/IniLine). A file edited by hand reads as such files do: a
// byte-order mark, blank lines, ";" and "#" comment lines, blanks before a
// line, after "]" and around "=" are read past; a line ends at LF, CR LF or a
// CR alone. A write changes only the lines of what it changes (IniLayout):
// the rest, comments and blank lines among it, stays as it was. A line no
// program can read loses only itself at the first write (a key line that
// cannot be read, or a damaged line that stands for one, takes the lines
// under it along, whose values are read under no key meanwhile; IniLine
// says which lines those are): the file as it was is kept beside the store
// first (the newest DamagedCopies::kKept copies stay), and the report the
// store was made with says so. Only a regular file of at most kMaxFileBytes is read
// (platform/SettingsFileRead); any other reads as empty and is never written.
class IniRegistry final : public RegistryBackend {
public:
    // Says one line for a person: a write kept lines no program can read
    // aside, or replaced a link at the store's name (SetAside::message()).
    using Report = std::function<void(const QString& message)>;

    // folder: where the root-key files live (empty: AppPaths::registryFolder()
    // at each call, so a changed environment is seen). report: called by the
    // writing thread after the write, outside the store's lock; none: nothing
    // is said.
    explicit IniRegistry(const QString& folder = QString(), Report report = {});

    bool keyExists(qint32 root, const QString& path) override;
    bool createKey(qint32 root, const QString& path) override;
    bool deleteKey(qint32 root, const QString& path) override;
    int deleteValue(qint32 root, const QString& path, const QString& name) override;
    int queryValue(qint32 root, const QString& path, const QString& name, Value& out) override;
    int setValue(qint32 root, const QString& path, const QString& name, const Value& value) override;
    int replaceValues(
        qint32 root, const QString& path, const QList<std::pair<QString, Value>>& values) override;
    int applyChanges(qint32 root, const QList<Change>& changes) override;
    std::optional<QStringList> subkeys(qint32 root, const QString& path) override;
    std::optional<QStringList> valueNames(qint32 root, const QString& path) override;
    std::optional<QList<std::pair<QString, Value>>> values(qint32 root, const QString& path) override;
    QString readProblem(qint32 root) override;

    QString fileFor(qint32 root) const;

    // Installs one process-wide store as RegistryBackend::current(), once,
    // at the start of main. report: how the program says what a write kept
    // aside or a link it replaced; none: a line on standard error after the
    // program's name.
    static void installDefault(Report report = {});

    // What a write did with lines no program can read: the file as it was is
    // kept in copy, private to the user, and written again without them.
    // And with a symbolic link at the store's name (a store kept among one's
    // dotfiles): the write puts a file of its own in its place, and what the
    // link leads to keeps the settings as they were.
    struct SetAside {
        QString store;
        QString copy; // "<store>.damaged-yyyyMMdd-HHmmss"; empty: nothing set aside
        QString lines; // "line 7", "lines 3, 9 and 14", "line 40 and the 4 lines under it"
        qsizetype settings = 0; // values that went with a key line that cannot be read
        QString linkedTo; // where the link replaced led; empty: no link was there
        bool linkLedNowhere = false;
        bool said() const { return !copy.isEmpty() || !linkedTo.isEmpty(); }
        QString message() const; // one line for a person
    };
    // The store's lines no program can read are set aside as a write does,
    // under the same lock; a store without such lines is left as it is.
    // Success, or the failure's code and SharedFile::lastWriteFailure().
    int setDamagedLinesAside(qint32 root, SetAside& done);

    struct NamedValue {
        QString name;
        Value value;
    };
    struct Key {
        QString path; // as first created, case kept
        QList<NamedValue> values;
        // Case-folded name: its place in values, once there are many, so a
        // key of many values is read and written in time linear in their
        // number. Kept by the store's own edits (parse, put and the writes).
        QHash<QString, qsizetype> places;
        // The place in values of the value of that name (case-folded), or -1.
        qsizetype indexOf(const QString& name) const;
    };
    // Keys by lower-cased normalised path; "" is the root key itself.
    using Tree = QMap<QString, Key>;

    // What no write of the programs leaves: the ended lines that are
    // neither a key, a value, a comment nor blank, and a key line that
    // cannot be read with every line under it up to the next key line (its
    // values stand under no key, so none of them is read).
    struct DamagedLines {
        static constexpr qsizetype kKept = 100;
        // A line set aside, and how many of the lines under it went with it.
        struct Run {
            qsizetype line = 0; // numbered from 1
            qsizetype under = 0;
        };
        qsizetype count = 0; // every line, those under a key line too
        // Value lines among them, under a key line that cannot be read.
        qsizetype settings = 0;
        QList<Run> runs; // the first kKept of them
        // The last line, without its line end and none of those either: cut
        // short rather than damaged, so a start only warns of it, but a write
        // leaves it out too. 0: none.
        qsizetype cutShort = 0;
        // What a write leaves out: the lines and the one cut short.
        DamagedLines withCutShort() const;
        // For a person: "line 7", "lines 3, 9 and 14", "line 40 and the 4
        // lines under it"; a long list ends in how many more.
        QString said() const;
    };

    // A settings file far larger than any installation writes is refused
    // rather than read whole.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    static QByteArray serialize(const Tree& tree, qint32 root);
    static Tree parse(const QByteArray& text, DamagedLines* damagedLines = nullptr);
    // Sets a value in tree, making its key and the key's parents; with no
    // value only the key is made.
    static void put(Tree& tree, const QString& path, const QString& name = QString(),
        const std::optional<Value>& value = std::nullopt);
    static QString normalize(const QString& path);

private:
    Tree load(qint32 root) const;
    // Returned by an edit that changes nothing: the file is written only to
    // set damaged lines aside.
    static constexpr int kNoChange = -1;
    template<typename Edit>
    int modify(qint32 root, Edit edit, SetAside* done = nullptr);
    template<typename Edit>
    int modifyLocked(qint32 root, Edit edit, SetAside& done);

    QString m_folder;
    Report m_report;

    struct Parsed {
        FileIdentity identity;
        Tree tree;
    };
    // By file; reads come from the event loop and from workers.
    mutable QMutex m_mutex;
    mutable QHash<QString, Parsed> m_parsed;
};
