/*
 * Gives MainWindowFrame its default status-panel behaviour on panel 3 and the tray tooltip.
 * Implements MainWindowHost, which makes, holds and unloads the main window through its factory
 * and forwards each surface call to the loaded window. While no window is loaded, the forwarded
 * calls do nothing, except that the progress minimum, maximum and value are remembered so they
 * read back.
 */
#include "desktop/shell/MainWindowFrame.h"

#include "common/ProductTitle.h"
#include "desktop/shell/frmSysTray.h"

#include <utility>

void MainWindowFrame::SetStatusNotice(const QString& shortText, const QString& wholeText)
{
    SetPanelText(3, shortText);
    // The tray tooltip becomes the product title, then " - ", then the whole text.
    SysTray().ToolTip(ProductTitle() + QStringLiteral(" - ") + wholeText);
}

void MainWindowFrame::ClearStatusNotice()
{
    // Clearing restores the plain title in the tooltip, and panel 3 keeps its text until the next
    // write.
    SysTray().ToolTip(ProductTitle());
}

void MainWindowFrame::HoldLineText(const QString& text, qint64)
{
    SetPanelText(3, text);
}

void MainWindowFrame::SetRoutineLineText(const QString& text)
{
    SetPanelText(3, text);
}

MainWindowHost::MainWindowHost(DesktopState& state, Factory factory)
    : m_state(state)
    , m_factory(std::move(factory))
{
}

MainWindowHost::~MainWindowHost()
{
    unload();
}

MainWindowFrame& MainWindowHost::load(bool shown)
{
    unload();
    // The factory runs at every load, after the old window is already gone.
    m_window = m_factory(m_state);
    // Load runs only after m_window is set, so calls made during the load find the window through
    // loaded().
    m_window->Load(shown);
    return *m_window;
}

void MainWindowHost::unload()
{
    // Taken out first: what the window's unload runs must see it gone.
    std::unique_ptr<MainWindowFrame> window = std::move(m_window);
    window.reset();
}

void MainWindowHost::SetPanelText(qint32 n, const QString& text)
{
    if (m_window)
        m_window->SetPanelText(n, text);
}

void MainWindowHost::SetNoItemsVisible(bool visible)
{
    if (m_window)
        m_window->SetNoItemsVisible(visible);
}

qint32 MainWindowHost::ProgressMinimum() const
{
    // Read from the window when one is loaded, otherwise from the stored value, which starts as 0
    // with a range of 0 to 100.
    return m_window ? m_window->ProgressMinimum() : m_minimum;
}

void MainWindowHost::SetProgressMinimum(qint32 value)
{
    // The value is stored even while a window is loaded, so it still reads back after an unload.
    m_minimum = value;
    if (m_window)
        m_window->SetProgressMinimum(value);
}

qint32 MainWindowHost::ProgressMaximum() const
{
    return m_window ? m_window->ProgressMaximum() : m_maximum;
}

void MainWindowHost::SetProgressMaximum(qint32 value)
{
    m_maximum = value;
    if (m_window)
        m_window->SetProgressMaximum(value);
}

qint32 MainWindowHost::ProgressValue() const
{
    return m_window ? m_window->ProgressValue() : m_value;
}

void MainWindowHost::SetProgressValue(qint32 value)
{
    m_value = value;
    if (m_window)
        m_window->SetProgressValue(value);
}

void MainWindowHost::SetProgressVisible(bool visible)
{
    if (m_window)
        m_window->SetProgressVisible(visible);
}

void MainWindowHost::MakeEditMenuEna(bool bEna)
{
    if (m_window)
        m_window->MakeEditMenuEna(bEna);
}

void MainWindowHost::SetPaneColours(const QColor& back, const QColor& text)
{
    if (m_window)
        m_window->SetPaneColours(back, text);
}

void MainWindowHost::DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg)
{
    if (m_window)
        m_window->DisplayBallonCallSetails(sTitle, sMsg);
}
