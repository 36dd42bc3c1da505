#pragma once

#include "desktop/settings/KeptValue.h"

#include <QObject>
#include <QString>

#include <optional>

class QCheckBox;
class SettingsTransaction;
struct StoredSetting;

// A check box of a settings window that stands for one stored flag. The box
// shows "0" clear and "1" ticked, and "2" grey where the box takes that
// state. Any other value (missing, empty, " 1", "01", "yes") is kept as it
// was stored: the box shows what the programs that read the value take it
// for, and OK writes the value back unchanged while the box shows the state
// it was loaded with; a box the person (or the window) set otherwise stores
// its state.
class StoredCheck : public QObject {
public:
    enum class States { ClearTickedGrey, ClearTicked };

    // A child of the box.
    StoredCheck(QCheckBox* box, States states);

    // stored: nullopt when the value is missing. meaning: the state the
    // readers give a value the box cannot show.
    void show(const std::optional<QString>& stored, Qt::CheckState meaning);
    // Keeps stored beside a box that the window set from elsewhere (the box
    // shows no stored value): OK writes it back while the box stays as set.
    void keepBeside(const std::optional<QString>& stored);
    // What OK stores (nullopt: nothing, a missing value stays missing).
    std::optional<QString> storedText() const;
    // Whether OK writes the stored value back as it was.
    bool keepsStored() const;
    void settle();

    // What the programs make of a stored flag: a whole number other than 0
    // is on, any other text off, a missing value the setting's default.
    static Qt::CheckState flagMeaning(const std::optional<QString>& stored, const StoredSetting& setting);
    // The box's StoredCheck; null before its first load.
    static StoredCheck* of(const QCheckBox* box);
    // The box's StoredCheck, made at the first call.
    static StoredCheck* made(QCheckBox* box, States states);

private:
    QCheckBox* m_box;
    States m_states;
    KeptValue m_kept;
};

// Shows the setting in the box (its first load makes the box's StoredCheck),
// a value it cannot show as flagMeaning says or as meaning says.
void LoadStoredCheck(QCheckBox* box, const StoredSetting& setting,
    StoredCheck::States states = StoredCheck::States::ClearTickedGrey);
void LoadStoredCheck(QCheckBox* box, const std::optional<QString>& stored, Qt::CheckState meaning,
    StoredCheck::States states = StoredCheck::States::ClearTickedGrey);
// After OK stored the box: a state the person set is the stored value now.
void SettleStoredCheck(QCheckBox* box);
// Adds what OK stores for the box to changes.
void StoreCheck(SettingsTransaction& changes, const StoredSetting& setting, const QCheckBox* box);
