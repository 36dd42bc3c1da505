#include "desktop/foundation/KeyedTabWidget.h"

#include <QTabBar>

KeyedTabWidget::KeyedTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    tabBar()->setObjectName(QStringLiteral("tabBar"));
    tabBar()->setExpanding(false);
    // A click on any tab, the one in front included, is a TabClick.
    connect(this, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index >= 0)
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
