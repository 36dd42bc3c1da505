#pragma once

#include "desktop/model/JournalFiles.h"

class DialogProvider;
class QListWidget;
class QWidget;

// The journal viewer's lists over the journal files (desktop/model's
// JournalFiles lists, reads, deletes and purges them).

// Empties list and fills it with JournalNames(kind); selects entry 0 when
// there is one.
void FillJournalList(QListWidget& list, qint16 kind);

// Empties list and fills it with the journal's lines; false (list empty)
// when it could not be read or name was refused.
bool LoadJournalFile(QListWidget& list, const QString& name);

// The journal viewer's Delete: the selected journal of files, after the
// question "Delete <name> ?" when Properties\TabLog chkWornBeforeDelete is
// "1", asked through dialogs (a No keeps it). Then files is filled again for kind and content
// emptied. False when nothing was deleted.
bool DeleteSelectedJournal(
    QListWidget& files, QListWidget& content, qint16 kind, QWidget* owner, DialogProvider& dialogs);
