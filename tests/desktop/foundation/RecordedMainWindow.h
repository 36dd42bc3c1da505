/*
 * A MainWindowSurfaces for tests: each setter appends a Call of kind, number and text to one log.
 * The log is capped at kCallLimit by dropping its oldest entry. The progress setters also store
 * their value so the getters read it back. Tests read the log through calls() or panelText, which
 * looks from the newest entry. clear() empties the log only; the stored progress values stay.
 */
#pragma once

#include "desktop/foundation/MainWindowSurfaces.h"

#include <utility>

// Keeps every call in order (the newest kCallLimit), and the progress bar's values so they
// read back.
class RecordedMainWindow : public MainWindowSurfaces {
public:
    struct Call {
        enum Kind {
            PanelText,
            NoItemsVisible,
            ProgressMinimum,
            ProgressMaximum,
            ProgressValue,
            ProgressVisible,
            EditMenuEna,
            PaneColours, // text: the two colours' names, "#rrggbb #rrggbb"
            Balloon // text: title, LF, message
        };
        Kind kind = PanelText;
        qint32 number = 0; // the panel, or the value set; a Boolean as 0 or 1
        QString text;

        // Defaulted equality compares kind, number and text, so a test can look for an exact Call
        // with contains().
        bool operator==(const Call&) const = default;
    };

    // Bounds the log when the code under test sets panels or progress many times.
    static constexpr qsizetype kCallLimit = 10000;

    void SetPanelText(qint32 n, const QString& text) override;
    void SetNoItemsVisible(bool visible) override;
    qint32 ProgressMinimum() const override { return m_minimum; }
    void SetProgressMinimum(qint32 value) override;
    qint32 ProgressMaximum() const override { return m_maximum; }
    void SetProgressMaximum(qint32 value) override;
    qint32 ProgressValue() const override { return m_value; }
    void SetProgressValue(qint32 value) override;
    void SetProgressVisible(bool visible) override;
    void MakeEditMenuEna(bool bEna) override;
    void SetPaneColours(const QColor& back, const QColor& text) override;
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override;

    const QList<Call>& calls() const { return m_calls; }
    // The last text set on panel n; empty when none was.
    QString panelText(qint32 n) const;
    void clear() { m_calls.clear(); }

private:
    void record(Call call);

    QList<Call> m_calls;
    qint32 m_minimum = 0;
    // Until a setter runs, the range reads back as 0 to 100 and the value as 0.
    qint32 m_maximum = 100;
    qint32 m_value = 0;
};

inline void RecordedMainWindow::record(Call call)
{
    // At the cap each new call drops exactly one old one, so the size stays at kCallLimit.
    if (m_calls.size() >= kCallLimit)
        m_calls.removeFirst();
    m_calls.append(std::move(call));
}

inline void RecordedMainWindow::SetPanelText(qint32 n, const QString& text)
{
    record({Call::PanelText, n, text});
}

inline void RecordedMainWindow::SetNoItemsVisible(bool visible)
{
    record({Call::NoItemsVisible, visible ? 1 : 0, {}});
}

inline void RecordedMainWindow::SetProgressMinimum(qint32 value)
{
    m_minimum = value;
    record({Call::ProgressMinimum, value, {}});
}

inline void RecordedMainWindow::SetProgressMaximum(qint32 value)
{
    m_maximum = value;
    record({Call::ProgressMaximum, value, {}});
}

inline void RecordedMainWindow::SetProgressValue(qint32 value)
{
    m_value = value;
    record({Call::ProgressValue, value, {}});
}

inline void RecordedMainWindow::SetProgressVisible(bool visible)
{
    record({Call::ProgressVisible, visible ? 1 : 0, {}});
}

inline void RecordedMainWindow::MakeEditMenuEna(bool bEna)
{
    record({Call::EditMenuEna, bEna ? 1 : 0, {}});
}

inline void RecordedMainWindow::SetPaneColours(const QColor& back, const QColor& text)
{
    // QColor::name() gives the "#rrggbb" form the field comment names.
    record({Call::PaneColours, 0, back.name() + u' ' + text.name()});
}

inline void RecordedMainWindow::DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg)
{
    record({Call::Balloon, 0, sTitle + u'\n' + sMsg});
}

inline QString RecordedMainWindow::panelText(qint32 n) const
{
    // Looking from the newest means the last text set on panel n wins; a panel that was never set
    // and one set to empty text both give an empty string.
    for (auto call = m_calls.crbegin(); call != m_calls.crend(); ++call)
        if (call->kind == Call::PanelText && call->number == n)
            return call->text;
    return {};
}
