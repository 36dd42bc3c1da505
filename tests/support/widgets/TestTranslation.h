#pragma once

#include "desktop/foundation/Translation.h"

#include <QCoreApplication>
#include <QGuiApplication>

// The test program's text table, installed in its application object the
// way the desktop's start-up installs the run's: windows made afterwards
// show its texts and, for a right-to-left one, are mirrored.
inline TranslationTable& TestTranslationTable()
{
    static TranslationTable table;
    return table;
}

// Loads the file into the test program's table; 0 or the file error.
inline qint32 LoadTranslation(const QString& path)
{
    TranslationTable& table = TestTranslationTable();
    const qint32 error = table.load(path);
    InstallTranslation(table);
    return error;
}

// Back to no texts, read left to right.
inline void ResetTranslation()
{
    TranslationTable& table = TestTranslationTable();
    QCoreApplication::removeTranslator(&table);
    table.clear();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}
