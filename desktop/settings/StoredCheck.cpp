/*
 * StoredCheck ties a check box to one stored flag. It lives as a QObject child of the box and is
 * found again through HelperOf. show either maps "0", "1" and, where allowed, "2" directly to box
 * states, or sets the box to the given meaning. In that second case it hands the raw value
 * together with the shown state to m_kept. Later calls pass the box's current state to m_kept,
 * which decides whether the raw value or the box's state is stored.
 */
#include "desktop/settings/StoredCheck.h"

#include "common/SettingsTable.h"
#include "common/SettingsTransaction.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/SettingsControls.h"

#include <QCheckBox>

StoredCheck::StoredCheck(QCheckBox* box, States states)
    : QObject(box)
    , m_box(box)
    , m_states(states)
{
}

void StoredCheck::show(const std::optional<QString>& stored, Qt::CheckState meaning)
{
    // Any value kept from an earlier load is dropped first, so a value the box can show leaves
    // nothing kept.
    m_kept.release();
    const bool grey = m_states == States::ClearTickedGrey;
    // An empty optional compares unequal to every string, so a missing value takes the meaning
    // path. "2" under ClearTicked also goes there.
    if (stored == u"0" || stored == u"1" || (grey && stored == u"2")) {
        m_box->setCheckState(*stored == u"1" ? Qt::Checked
                : *stored == u"2"            ? Qt::PartiallyChecked
                                             : Qt::Unchecked);
        return;
    }
    // The box is set before keeping, so the kept value is paired with the state just shown.
    m_box->setCheckState(meaning);
    m_kept.keep(stored, StoredCheckState(m_box));
}

void StoredCheck::keepBeside(const std::optional<QString>& stored)
{
    m_kept.keep(stored, StoredCheckState(m_box));
}

std::optional<QString> StoredCheck::storedText() const
{
    return m_kept.orShown(StoredCheckState(m_box));
}

bool StoredCheck::keepsStored() const
{
    return m_kept.keeps(StoredCheckState(m_box));
}

void StoredCheck::settle()
{
    m_kept.settle(StoredCheckState(m_box));
}

Qt::CheckState StoredCheck::flagMeaning(const std::optional<QString>& stored, const StoredSetting& setting)
{
    // A missing value uses the setting's default text. "01" gives 1 (Checked), "yes" gives nullopt
    // (Unchecked), and "" gives 0 (Unchecked).
    const std::optional<int> number = StoredNumber(stored.value_or(setting.missing.toString()));
    return number && *number != 0 ? Qt::Checked : Qt::Unchecked;
}

StoredCheck* StoredCheck::of(const QCheckBox* box)
{
    return HelperOf<StoredCheck>(box);
}

StoredCheck* StoredCheck::made(QCheckBox* box, States states)
{
    StoredCheck* check = of(box);
    // An existing helper is reused, so a states argument passed at later loads has no effect.
    return check ? check : new StoredCheck(box, states);
}

void LoadStoredCheck(QCheckBox* box, const StoredSetting& setting, StoredCheck::States states)
{
    const std::optional<QString> stored = StoredSettingText(setting);
    LoadStoredCheck(box, stored, StoredCheck::flagMeaning(stored, setting), states);
}

void LoadStoredCheck(
    QCheckBox* box, const std::optional<QString>& stored, Qt::CheckState meaning, StoredCheck::States states)
{
    StoredCheck::made(box, states)->show(stored, meaning);
}

void SettleStoredCheck(QCheckBox* box)
{
    if (StoredCheck* check = StoredCheck::of(box))
        check->settle();
}

void StoreCheck(SettingsTransaction& changes, const StoredSetting& setting, const QCheckBox* box)
{
    const StoredCheck* check = StoredCheck::of(box);
    // A box never loaded through StoredCheck stores its plain state.
    StoreValue(changes, setting, check ? check->storedText() : StoredCheckState(box));
}
