/*
 * Maps a "Search In" position to a data folder path; only position 1 depends on the date, through
 * DataPaths::dayFolderOf.
 */
#include "desktop/model/SearchFolder.h"

#include "common/DataPaths.h"

using namespace Qt::StringLiterals;

QString SearchFolderAt(qint32 position, const QDate& today)
{
    switch (position) {
    case 1:
        return DataPaths::dayFolderOf(today);
    case 2:
        return u"\\Data\\Log"_s;
    case 3:
        return u"\\Data\\Saved"_s;
    case 4:
        return u"\\Data\\Recycle"_s;
    default:
        return u"\\Data"_s;
    }
}
