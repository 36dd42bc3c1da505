#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The desktop's text table: every caption, tooltip and message by number,
// from <program folder>/Trans/ and the file named by Language\Select
// (TranslationFile::pathFor). The composition root owns the one table of
// the run and installs it in the application object, where Qt keeps a
// program's translators; windows read it through g_sTrans and g_bRTL.
class TranslationTable : public QTranslator {
public:
    // The context the desktop's entries are asked under; the source text is
    // the entry's number. Another translator must leave it to this table.
    static constexpr char kContext[] = "Ringvale";

    explicit TranslationTable(QObject* parent = nullptr);

    // Loads lines 1 to 1000 of the file into the table and sets the
    // direction. 0, or the file error that ended the load
    // (TranslationFile::Error); the lines read until then stay, the
    // direction is left as it was. Loaded once a run.
    qint32 load(const QString& path);
    // The entries the last load did not give (all of them without one) from
    // the shipped English table, so no window is left without text.
    void completeWithShippedEnglish();
    // Back to an empty table read left to right, which answers nothing.
    void clear();

    // Line 10 was exactly "RTL" in a complete load.
    bool rightToLeft() const { return m_rightToLeft; }

    // Answers only for the desktop's entries, and only once loaded.
    QString translate(
        const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return !m_loaded; }

private:
    QStringList m_texts;
    int m_linesLoaded = 0;
    bool m_rightToLeft = false;
    bool m_loaded = false;
};

// Makes table the one windows read, asked before any installed earlier, and
// mirrors the windows made from now on when it reads right to left.
void InstallTranslation(TranslationTable& table);

// Entry n (0 to 5000) of the installed table: line n of its file for 1 to
// 1000; empty otherwise, for lines the file did not give, and while no
// table is installed.
QString g_sTrans(int entry);

// The windows are mirrored: the application's layout direction, which the
// loaded table's direction sets (LoadChosenTranslation).
bool g_bRTL();

// The translation editor's folder: <program folder>/Trans/.
QString g_sTransPath();

// A translation editor's buffer: lines 1 to 1000 of the translation being
// edited, header lines and headings included, and the file they came from.
// Each editor window owns one and fills it with load() when it loads its grid,
// so a save can tell whose lines it holds.
class TranslationEditBuffer {
public:
    // Fills every entry from the file <g_sTransPath()>/fileName; the result as
    // LoadTranslation's. A file that is missing or short still makes the buffer
    // that file's (the save writes what was read plus the edits); one that
    // cannot be read leaves it belonging to no file, so nothing is saved over it.
    qint32 load(const QString& fileName);

    QString entry(int code) const; // code 1 to 1000
    void setEntry(int code, const QString& text);
    QString fileName() const { return m_fileName; }
    const QStringList& lines() const { return m_lines; }

    // Writes the buffer as the target translation (the name the editor's
    // target list shows): all 1000 lines through a temporary file and a
    // rename, so a failed save leaves the old file whole. False, with nothing
    // written, when the name is not a plain file name, when the buffer holds
    // the lines of another file (they would replace this one), or when the
    // write failed.
    bool save(const QString& targetName) const;

private:
    QStringList m_lines = QStringList(1000);
    QString m_fileName;
};
