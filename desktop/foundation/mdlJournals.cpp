/*
 * Fills the journal viewer's name and content lists from JournalFiles and carries out its Delete.
 * After a delete, attempted or not, the content list is emptied and the name list refilled for
 * kind, selecting its first entry.
 */
#include "desktop/foundation/mdlJournals.h"
#include "common/ProductTitle.h"

#include "common/SettingsTable.h"
#include "desktop/foundation/DialogProvider.h"

#include <QListWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

void FillJournalList(QListWidget& list, qint16 kind)
{
    list.clear();
    list.addItems(JournalNames(kind));
    if (list.count() > 0)
        list.setCurrentRow(0);
}

bool LoadJournalFile(QListWidget& list, const QString& name)
{
    // Emptied first, so a failed read leaves the list empty rather than showing the last journal.
    list.clear();
    const std::optional<QStringList> lines = ReadJournalLines(name);
    if (!lines)
        return false;
    list.addItems(*lines);
    return true;
}

bool DeleteSelectedJournal(
    QListWidget& files, QListWidget& content, qint16 kind, QWidget* owner, DialogProvider& dialogs)
{
    const QListWidgetItem* item = files.currentItem();
    const QString name = item ? item->text() : QString();
    // No current item, or an empty name, deletes nothing and asks nothing.
    if (name.isEmpty())
        return false;
    if (SettingText(Setting::chkWornBeforeDelete) == u"1") {
        MessageBoxRequest question;
        question.owner = owner;
        question.title = ProductTitle();
        question.text = u"Delete "_s + name + u" ?"_s;
        question.yesNo = true;
        // 6 is the Yes answer; anything else, No or a closed box, keeps the file.
        if (dialogs.messageBox(question) != 6)
            return false;
    }
    const bool deleted = DeleteJournalFile(name);
    // A failed delete is reported only on standard error, and the lists are refreshed all the
    // same.
    if (!deleted)
        std::fprintf(stderr, "Ringvale: the journal %s could not be deleted\n", qPrintable(name));
    content.clear();
    FillJournalList(files, kind);
    return deleted;
}
