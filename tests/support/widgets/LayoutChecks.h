#pragma once

#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Checks of a window built with layouts: its controls stay inside it and
// apart, and no caption is cut.
namespace LayoutChecks {

// Shows window at size (its own when invalid) with its layout settled, as a
// person first sees it.
inline QWidget* shown(QWidget* window, QSize size = {})
{
    if (size.isValid())
        window->resize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->layout()->activate();
    return window;
}

// Writes the shipped English translation to path with line 10 (the
// direction) set to direction and every other text made half as long again
// when longer is set. False when the English file cannot be read or the
// copy written.
inline bool writeEnglish(const QString& path, const QString& direction, bool longer)
{
    QFile english(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"));
    if (!english.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = english.readAll().split('\n');
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString text = QString::fromUtf8(lines[n]).remove(u'\r');
        if (n + 1 == 10)
            text = direction;
        else if (longer && !text.isEmpty())
            text += QString(int((text.size() + 1) / 2), u'w');
        out.write(text.toUtf8() + (n + 1 < lines.size() ? "\r\n" : ""));
    }
    return out.error() == QFileDevice::NoError;
}

inline bool isControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QAbstractSlider*>(w);
}

// The visible controls of window, not those inside another control.
inline QList<QWidget*> controls(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || !isControl(w))
            continue;
        bool inner = false;
        for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
            inner = inner || isControl(up);
        if (!inner)
            found << w;
    }
    return found;
}

inline QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Controls that reach out of the window, or overlap a sibling.
inline QStringList misplaced(QWidget* window)
{
    QStringList faults;
    const QList<QWidget*> all = controls(window);
    for (QWidget* w : all) {
        if (!window->rect().contains(inWindow(w)))
            faults << nameOf(w) + QStringLiteral(" outside");
        for (QWidget* other : all) {
            if (other <= w || other->parentWidget() != w->parentWidget())
                continue;
            if (w->geometry().intersects(other->geometry()))
                faults << nameOf(w) + QStringLiteral(" overlaps ") + nameOf(other);
        }
    }
    return faults;
}

// What keeps the page in front of tabs from being seen whole: the page
// hidden or behind another, not filling the page area, or one of its
// controls without a size or reaching out of it. A page at no size stays
// visible, so visibility alone proves nothing.
inline QStringList unshownPage(const QTabWidget* tabs, QWidget* page)
{
    QStringList faults;
    if (tabs->currentWidget() != page)
        faults << nameOf(page) + QStringLiteral(" not in front");
    if (!page->isVisible())
        faults << nameOf(page) + QStringLiteral(" hidden");
    const QRect area = page->parentWidget()->contentsRect();
    if (page->geometry() != area)
        faults << QStringLiteral("%1 is %2x%3 at %4,%5 in a page area of %6x%7")
                      .arg(nameOf(page))
                      .arg(page->width())
                      .arg(page->height())
                      .arg(page->x())
                      .arg(page->y())
                      .arg(area.width())
                      .arg(area.height());
    for (QWidget* w : controls(page)) {
        const QRect at(w->mapTo(page, QPoint(0, 0)), w->size());
        if (at.isEmpty() || !page->rect().contains(at))
            faults << QStringLiteral("%1 is %2x%3 at %4,%5 in %6")
                          .arg(nameOf(w))
                          .arg(at.width())
                          .arg(at.height())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(nameOf(page));
    }
    return faults;
}

// Labels and buttons whose caption needs more room than they have.
inline QStringList cut(QWidget* window)
{
    QStringList faults;
    for (QWidget* w : controls(window)) {
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if ((!label || label->text().isEmpty()) && (!button || button->text().isEmpty()))
            continue;
        QSize need
            = label && label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : w->sizeHint();
        QSize has = w->size();
        if (const auto* push = qobject_cast<const QPushButton*>(w)) {
            // Its size hint has a floor of its own; what matters is whether
            // the caption fits the room the style leaves for it.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            has = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).size();
            need = push->fontMetrics().size(Qt::TextShowMnemonic, push->text());
            if (!push->icon().isNull())
                need.rwidth() += push->iconSize().width() + 4;
        }
        if (need.width() > has.width() + 1 || need.height() > has.height() + 1)
            faults << QStringLiteral("%1 needs %2x%3, has %4x%5")
                          .arg(nameOf(w))
                          .arg(need.width())
                          .arg(need.height())
                          .arg(has.width())
                          .arg(has.height());
    }
    return faults;
}

// Where a control standing at ltr in a window of the given width stands in
// the mirrored window: its left edge.
inline int mirroredX(const QRect& ltr, int width)
{
    return width - (ltr.x() + ltr.width());
}

// A name for w that is the same in two windows built alike: the object
// names (else the class and the place among its siblings) from the window
// down.
inline QString pathOf(const QWidget* w)
{
    QStringList parts;
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget()) {
        QString part = at->objectName();
        if (part.isEmpty()) {
            const QObject* up = at->parent();
            const qsizetype index = up ? up->children().indexOf(const_cast<QWidget*>(at)) : 0;
            part = QString::fromLatin1(at->metaObject()->className()) + u'#' + QString::number(index);
        }
        parts.prepend(part);
    }
    return parts.join(u'/');
}

// Where each visible control and tab bar of window stands, by its path.
inline QMap<QString, QRect> places(QWidget* window)
{
    QMap<QString, QRect> found;
    for (QWidget* w : controls(window))
        found.insert(pathOf(w), inWindow(w));
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (bar->isVisible() && bar->window() == window)
            found.insert(pathOf(bar), inWindow(bar));
    return found;
}

// The controls of the right-to-left window that do not stand where their
// left-to-right twins (ltr, from places()) stand mirrored, both windows the
// same size: each by more than slack pixels, texts aside.
inline QStringList unmirrored(const QMap<QString, QRect>& ltr, QWidget* rtlWindow, int width, int slack = 3)
{
    QStringList faults;
    const QMap<QString, QRect> rtl = places(rtlWindow);
    for (auto it = ltr.cbegin(); it != ltr.cend(); ++it) {
        const auto there = rtl.constFind(it.key());
        if (there == rtl.cend()) {
            faults << it.key() + QStringLiteral(" missing");
            continue;
        }
        const QRect want(
            mirroredX(it.value(), width), it.value().y(), it.value().width(), it.value().height());
        const QRect& has = there.value();
        if (qAbs(has.x() - want.x()) > slack || qAbs(has.y() - want.y()) > slack
            || qAbs(has.width() - want.width()) > slack || qAbs(has.height() - want.height()) > slack)
            faults << QStringLiteral("%1 at %2,%3 %4x%5, mirrored %6,%7 %8x%9")
                          .arg(it.key())
                          .arg(has.x())
                          .arg(has.y())
                          .arg(has.width())
                          .arg(has.height())
                          .arg(want.x())
                          .arg(want.y())
                          .arg(want.width())
                          .arg(want.height());
    }
    return faults;
}

} // namespace LayoutChecks
