#pragma once

#include <QString>

// Opens a web address in the user's browser; tests hand windows one that
// records.
class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // False when nothing could open it.
    virtual bool Open(const QString& address) = 0;
};

// The desktop's own: the user's browser through QDesktopServices.
class DesktopAddressOpener final : public AddressOpener {
public:
    bool Open(const QString& address) override;
};
