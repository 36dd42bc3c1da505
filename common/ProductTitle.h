#pragma once

#include <QString>

// The product's title, as journals, mails, pages and the desktop's captions
// show it: the last component of the settings key.
inline QString ProductTitle()
{
    return QStringLiteral("Ringvale 1.1");
}

// The version text the update check and the about box show.
inline QString ProductVersion()
{
    return QStringLiteral("1.1.0.2");
}
