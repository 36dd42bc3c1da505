/*
 * An AddressOpener for tests that appends each requested address to opened, in order, and reports
 * every open as succeeding.
 */
#pragma once

#include "desktop/foundation/AddressOpener.h"

#include <QStringList>

// Keeps what it was asked to open.
class RecordedAddresses : public AddressOpener {
public:
    RecordedAddresses() = default;
    RecordedAddresses(const RecordedAddresses&) = delete;
    RecordedAddresses& operator=(const RecordedAddresses&) = delete;
    bool Open(const QString& address) override
    {
        opened << address;
        return true;
    }
    QStringList opened;
};
