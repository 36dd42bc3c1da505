#pragma once

#include <QObject>

// What the desktop's stores tell the windows that show them, so an open
// window refreshes itself instead of being looked up and called by name.
class StoreSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The contact editor wrote the contact at recordNumber (a new one too).
    void contactSaved(qint32 recordNumber);
    // Calls were changed from a window other than the main list (notes,
    // flags, read marks), so a list showing them reads them again.
    void callsChanged();
    // The events window stored the events a new contact starts with.
    void eventDefaultsSaved();
    // The forwarding window stored the forwarding a new contact starts with.
    void forwardingDefaultsSaved();
};
