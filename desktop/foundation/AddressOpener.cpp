/*
 * Hands the address to QDesktopServices, which opens it with the system's handler.
 */
#include "desktop/foundation/AddressOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopAddressOpener::Open(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address));
}
