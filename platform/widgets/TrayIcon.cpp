#include "platform/widgets/TrayIcon.h"

#include "platform/widgets/BalloonMarkup.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

namespace {

// Qt's name for the icon's window in an X11 tray; its xcb plugin maps the
// window only once the tray has embedded it.
const QLatin1String kTrayWindowName("QSystemTrayIconSysWindow");

QList<QWindow*> trayWindows()
{
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->objectName() == kTrayWindowName)
            windows << window;
    return windows;
}

// The balloon Qt draws itself where no notification server shows it; the
// program has one at a time.
QWidget* drawnBalloon()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QBalloonTip"))
            return widget;
    return nullptr;
}

// The picture of a balloon Qt draws, made once rather than asked of the
// style for each balloon: every ask makes a new icon, and an icon drawn
// anew is kept in Qt's pixmap cache under a key of its own.
QIcon balloonPicture(int balloonIcon)
{
    static const QIcon information = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    static const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return balloonIcon == TrayIcon::Warning    ? warning
        : balloonIcon == TrayIcon::Information ? information
                                               : QIcon();
}

// Qt makes each balloon's close button anew: its picture drawn from the
// style's XPM and its raised frame drawn for the balloon's own palette, both
// kept in the pixmap cache under new keys, about a kilobyte a balloon. The
// button gets a picture made once and is drawn flat, as a balloon's close
// mark is, so nothing of it is drawn again for the next balloon.
void shareCloseButtonDrawings(QWidget* balloon)
{
    static const QIcon close = QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    if (auto* button = balloon->findChild<QPushButton*>()) {
        button->setIcon(close);
        button->setFlat(true);
    }
}

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
                emit activated(Activation::Trigger);
                break;
            case QSystemTrayIcon::DoubleClick:
                emit activated(Activation::DoubleClick);
                break;
            case QSystemTrayIcon::Context:
                emit activated(Activation::Context);
                break;
            default:
                emit activated(Activation::Other);
                break;
            }
        });
        connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    }

    bool isSystemTrayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show() override
    {
        if (m_icon.isVisible())
            return;
        const QList<QWindow*> before = trayWindows();
        m_icon.show();
        m_trayWindow = nullptr;
        for (QWindow* window : trayWindows())
            if (!before.contains(window))
                m_trayWindow = window;
        m_taken = !m_trayWindow || m_trayWindow->isExposed();
        if (!m_taken)
            m_trayWindow->installEventFilter(this);
    }
    void hide() override
    {
        // Qt deletes the icon's window, and with it the program's balloon.
        m_icon.hide();
        m_trayWindow = nullptr;
        m_taken = false;
    }
    void setToolTip(const QString& tip) override { m_icon.setToolTip(tip); }
    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    void showMessage(const QString& title, const QString& text, int balloonIcon, int timeoutMs) override
    {
        m_sentMessage = true;
        if (!m_trayWindow) {
            // A notification server draws it and names its picture by the kind.
            const QSystemTrayIcon::MessageIcon icon = balloonIcon == Warning ? QSystemTrayIcon::Warning
                : balloonIcon == Information                                 ? QSystemTrayIcon::Information
                                                                             : QSystemTrayIcon::NoIcon;
            m_icon.showMessage(title, text, icon, timeoutMs);
            return;
        }
        m_icon.showMessage(title, text, balloonPicture(balloonIcon), timeoutMs);
        m_balloon = drawnBalloon();
        if (!m_balloon)
            return;
        // Named by what it says, for screen readers and the X tools.
        m_balloon->setWindowTitle(title + QStringLiteral(": ") + text);
        shareCloseButtonDrawings(m_balloon);
    }
    bool readsMarkup() const override { return m_markup.readsMarkup(); }
    bool isTaken() const override { return m_taken; }
    bool showsMessage() const override
    {
        // A notification server's balloon cannot be told apart: it may be up.
        if (!m_trayWindow)
            return m_sentMessage;
        return m_balloon && m_balloon->isVisible();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_trayWindow && event->type() == QEvent::Expose && !m_taken
            && m_trayWindow->isExposed()) {
            m_taken = true;
            m_trayWindow->removeEventFilter(this);
            // Not from inside the window's event: a receiver may end the icon.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_taken)
                        emit taken();
                },
                Qt::QueuedConnection);
        }
        return TrayIcon::eventFilter(watched, event);
    }

private:
    QSystemTrayIcon m_icon;
    BalloonMarkup m_markup;
    // The icon's window while an X11 tray holds or is taking it in.
    QPointer<QWindow> m_trayWindow;
    bool m_taken = false;
    bool m_sentMessage = false;
    QPointer<QWidget> m_balloon;
};

std::function<std::unique_ptr<TrayIcon>()>& installedFactory()
{
    static std::function<std::unique_ptr<TrayIcon>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon()
{
    if (const auto& factory = installedFactory())
        return factory();
    return std::make_unique<SystemTrayIcon>();
}

void SetTrayIconFactory(std::function<std::unique_ptr<TrayIcon>()> factory)
{
    installedFactory() = std::move(factory);
}

#include "moc_TrayIcon.cpp"
