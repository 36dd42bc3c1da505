#pragma once

#include <QDate>
#include <QString>

// The folder of the "Search In" list's position: 0 "\Data", 1 the day folder
// of today, 2 "\Data\Log", 3 "\Data\Saved", 4 "\Data\Recycle"; any other
// position is 0's.
QString SearchFolderAt(qint32 position, const QDate& today);
