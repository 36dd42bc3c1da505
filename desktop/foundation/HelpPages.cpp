/*
 * Builds the path of a help file under the program folder's Help/HelpEng and hands its file
 * address to the address opener. A missing file is reported on standard error and gives false, and
 * the opener is not called.
 */
#include "desktop/foundation/HelpPages.h"

#include "common/AppPaths.h"
#include "desktop/foundation/AddressOpener.h"

#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace {

bool openHelpFile(AddressOpener& opener, const QString& relative)
{
    const QString path = AppPaths::programFolder() + QStringLiteral("/Help/HelpEng/") + relative;
    // A folder of that name counts as missing too, since isFile is false for it.
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "Ringvale: the help page %s is missing\n", qPrintable(path));
        std::fflush(stderr);
        return false;
    }
    return opener.Open(QUrl::fromLocalFile(path).toString());
}

} // namespace

bool ShowHelpPage(AddressOpener& opener, const QString& page)
{
    // Page names are the program's own, never a path.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || page.startsWith(QLatin1Char('.')))
        return false;
    // For a page named Calls the file opened is Help/HelpEng/Pages/Calls.htm.
    return openHelpFile(opener, QStringLiteral("Pages/") + page + QStringLiteral(".htm"));
}

bool ShowHelpStart(AddressOpener& opener)
{
    return openHelpFile(opener, QStringLiteral("index.htm"));
}
