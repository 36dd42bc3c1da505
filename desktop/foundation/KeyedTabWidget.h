#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QTabWidget>

// A tab widget whose tabs are also known by a key, the name the window
// registry and the openers pass. A click on a tab, the one in front
// included, raises TabClick, and so does a selection by code.
class KeyedTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit KeyedTabWidget(QWidget* parent = nullptr);

    // Icons for AddTab's icon index.
    void setImageList(const QList<QIcon>& icons) { m_images = icons; }
    // Adds page as a tab; icon is an index into the image list, -1 for none.
    void AddTab(QWidget* page, const QString& caption, int icon, const QString& key);
    // Brings the tab with that key to the front and raises TabClick; an
    // unknown key does nothing.
    void SelectTab(const QString& key);

    // The key of the tab in front; empty when there is none.
    QString SelectedKey() const;

signals:
    // The tab's number, from 1 in the order the tabs were added.
    void TabClick(int tab);

private:
    QList<QIcon> m_images;
    // The tab a click is switching to; -1: none.
    int m_clickedTab = -1;
};
