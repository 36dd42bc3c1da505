#include "desktop/foundation/KeyedTabWidget.h"

#include <QTabBar>

KeyedTabWidget::KeyedTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    tabBar()->setObjectName(QStringLiteral("tabBar"));
    tabBar()->setExpanding(false);
    // A click on any tab, the one in front included, is a TabClick. The bar
    // reports a click before it switches; the windows' handlers show the
    // clicked page themselves, and a page shown before the switch is never
    // given the page area, so a click on another tab is raised once the tab
    // is in front.
    connect(this, &QTabWidget::tabBarClicked, this, [this](int index) {
        m_clickedTab = -1;
        if (index < 0)
            return;
        if (index == currentIndex())
            emit TabClick(index + 1);
        else
            m_clickedTab = index;
    });
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || index != m_clickedTab)
            return;
        m_clickedTab = -1;
        emit TabClick(index + 1);
    });
}

void KeyedTabWidget::AddTab(QWidget* page, const QString& caption, int icon, const QString& key)
{
    const QSignalBlocker quiet(this);
    const int index = addTab(page, m_images.value(icon), caption);
    tabBar()->setTabData(index, key);
}

void KeyedTabWidget::SelectTab(const QString& key)
{
    for (int index = 0; index < count(); ++index) {
        if (tabBar()->tabData(index).toString() != key)
            continue;
        m_clickedTab = -1;
        setCurrentIndex(index);
        emit TabClick(index + 1);
        return;
    }
}

QString KeyedTabWidget::SelectedKey() const
{
    const int index = currentIndex();
    return index < 0 ? QString() : tabBar()->tabData(index).toString();
}

#include "moc_KeyedTabWidget.cpp"
