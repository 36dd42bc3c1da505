/*
 * Resolves the application folder: the stored one once set, else the executable's folder with one
 * trailing slash.
 */
#include "desktop/foundation/DesktopState.h"

#include <QCoreApplication>

QString DesktopState::appFolder() const
{
    return sAppFolder.isEmpty() ? ExecutableFolderWithSlash() : sAppFolder;
}

QString ExecutableFolderWithSlash()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
