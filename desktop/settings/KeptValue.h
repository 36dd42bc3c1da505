#pragma once

#include <QString>

#include <optional>

// A stored value that a control of a settings window cannot show as it is,
// held for OK until the person changes the control. A missing value is one
// too: OK then writes nothing, and it stays missing.
class KeptValue {
public:
    // stored: nullopt when the value is missing. shownAtLoad: what OK would
    // store for the control as it shows the value; while the control shows
    // that, the value stays (a toggle and back again is no change). Without
    // it the value stays until release().
    void keep(const std::optional<QString>& stored, const std::optional<QString>& shownAtLoad = std::nullopt)
    {
        m_held = true;
        m_value = stored;
        m_shownAtLoad = shownAtLoad;
    }
    void release()
    {
        m_held = false;
        m_value.reset();
        m_shownAtLoad.reset();
    }
    bool held() const { return m_held; }
    // After OK stored the control: what it showed is the stored value now,
    // unless it still kept its own.
    void settle(const QString& shown)
    {
        if (m_held && !keeps(shown))
            release();
    }
    // Whether OK stores the kept value for a control that shows shown.
    bool keeps(const QString& shown) const { return m_held && (!m_shownAtLoad || shown == *m_shownAtLoad); }
    // What OK stores (nullopt: nothing): the kept value while it is kept,
    // else what the control shows.
    std::optional<QString> orShown(const QString& shown) const
    {
        return keeps(shown) ? m_value : std::optional<QString>(shown);
    }
    // The kept text as the programs use it now (missing reads as empty).
    QString text() const { return m_value.value_or(QString()); }

private:
    bool m_held = false;
    std::optional<QString> m_value;
    std::optional<QString> m_shownAtLoad;
};
