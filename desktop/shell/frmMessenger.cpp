/*
 * A frameless, always-on-top pop-up that shows a caller's name, number and contact, plus a picture
 * when one loads. It slides down to the screen's top when bAnimate is set and closes after a count
 * of seconds or on a click. Form_Load builds the window once, through BuildControls and ApplyLook,
 * and the setters write into the labels only while m_window exists. UnDisplay either starts
 * tmrAnimate to slide the window up or calls DestroyWindow, which nulls every control pointer.
 * Positions are kept in twips in m_left and m_top and turned into pixels by px.
 */
#include "desktop/shell/frmMessenger.h"

#include "common/SettingsTable.h"
#include "common/SharedUtilities.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/Translation.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// Indices into g_sTrans for the preview's tooltip and sample texts; kStepTwips is the slide's base
// step per animation tick.
constexpr int kSampleToolTip = 286;
constexpr int kSampleContact = 404;
constexpr int kSampleName = 153;
constexpr int kSampleNumber = 154;
constexpr qint32 kStepTwips = 50;

// Twips to pixels, rounded to the nearest: were kTwipsPerPixel 15, 2655 twips would give 177
// pixels.
int px(qint64 twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / frmMessenger::kTwipsPerPixel));
}

QRect twipsRect(qint32 left, qint32 top, qint32 width, qint32 height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// The Default look's skins, drawn here: a dark title strip and a light
// background with a soft edge.
QPixmap titleSkin(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x2b, 0x55, 0x8c));
    gradient.setColorAt(1, QColor(0x12, 0x2c, 0x4f));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QPixmap backgroundSkin(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    gradient.setColorAt(1, QColor(0xc9, 0xd6, 0xe8));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QColor(0x6b, 0x84, 0xa8));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

// A white X on a transparent square, its arms spanning a third of the shorter side around the
// centre.
QPixmap closeGlyph(const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    const int side = qMin(size.width(), size.height()) / 3;
    const QPoint centre = picture.rect().center();
    painter.drawLine(centre + QPoint(-side / 2, -side / 2), centre + QPoint(side / 2, side / 2));
    painter.drawLine(centre + QPoint(-side / 2, side / 2), centre + QPoint(side / 2, -side / 2));
    return picture;
}

QLabel* textLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Callers' texts come from the telephone network: never rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}

// A text longer than its label ends in an ellipsis, never cut mid-letter;
// the whole text is the label's tooltip then.
void setFittedText(QLabel* label, const QString& text)
{
    // The full text is compared with the shown one, so a tooltip appears only when something was
    // cut; an empty tooltip clears an earlier one.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
    ShowPlainText(label, shown);
    SetPlainToolTip(label, shown == text ? QString() : text);
}

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

frmMessenger::frmMessenger() = default;

// Deletes the window at once; after DestroyWindow, m_window is null and nothing is deleted here.
frmMessenger::~frmMessenger()
{
    delete m_window.data();
}

void frmMessenger::Load()
{
    // Builds the window only once; a second Load while it exists does nothing.
    if (!m_window)
        Form_Load();
}

void frmMessenger::Unload()
{
    DestroyWindow();
}

void frmMessenger::Form_Load()
{
    // The close count starts from zero for each new window.
    lCloseTicks = 0;
    // A tool window that never takes focus, so the pop-up does not pull the keyboard away from the
    // window in use.
    auto* window = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window->setObjectName(QStringLiteral("frmMessenger"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    window->setAutoFillBackground(true);
    m_window = window;
    BuildControls();
    // Topmost and shown, still above the screen's top edge.
    m_left = 0;
    m_top = kStoredTopTwips;
    window->setFixedSize(px(kWidthTwips), px(kHeightTwips));
    Place(m_left, m_top);
    window->show();
    ApplyLook();
}

void frmMessenger::BuildControls()
{
    QWidget* window = m_window;
    // Behind every other control.
    imgMain = new QLabel(window);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    // The background starts 75 twips left of the window and the title skin 2880 twips left of its
    // strip, so only part of each is seen.
    imgMain->setGeometry(twipsRect(-75, 240, 3360, 2940));
    imgMain->setPixmap(backgroundSkin(imgMain->size()));

    Picture1 = new QLabel(window);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(0, 0, 2655, 375));
    Picture1->setAutoFillBackground(true);
    imgTop = new QLabel(Picture1);
    imgTop->setObjectName(QStringLiteral("imgTop"));
    imgTop->setGeometry(twipsRect(-2880, 0, 5580, 375));
    imgTop->setPixmap(titleSkin(imgTop->size()));
    imgClose = new QLabel(Picture1);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(twipsRect(2160, 0, 495, 375));
    imgClose->setPixmap(closeGlyph(imgClose->size()));

    lblTitle = textLabel(window, "lblTitle", twipsRect(120, 120, 2085, 195));
    setTextColour(lblTitle, QPalette::WindowText, Qt::white);
    Shape1 = new QFrame(window);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(twipsRect(600, 480, 1335, 1335));
    Shape1->setFrameShape(QFrame::Box);
    imgContact = new QLabel(window);
    imgContact->setObjectName(QStringLiteral("imgContact"));
    imgContact->setGeometry(Shape1->geometry());
    // No picture, no frame: an empty square says nothing.
    Shape1->hide();
    imgContact->hide();
    lblContact = textLabel(window, "lblContact", twipsRect(240, 1920, 2115, 195));
    lblCallerName = textLabel(window, "lblCallerName", twipsRect(240, 2160, 2115, 195));
    lblCallerNumber = textLabel(window, "lblCallerNumber", twipsRect(240, 2400, 2115, 195));
    // The title is drawn over the strip.
    lblTitle->raise();

    // Clicks on the window and these controls reach eventFilter; Shape1 is not among them.
    for (QWidget* control : std::initializer_list<QWidget*>{window, Picture1, imgTop, imgClose, lblTitle,
             imgMain, imgContact, lblContact, lblCallerName, lblCallerNumber})
        control->installEventFilter(this);

    tmrAnimate = new QTimer(window);
    // A 1 ms interval: each tick moves the window by one step, so the slide's speed depends on how
    // often the timer fires.
    tmrAnimate->setInterval(1);
    connect(tmrAnimate, &QTimer::timeout, this, &frmMessenger::tmrAnimate_Timer);
    tmrCloseAfter = new QTimer(window);
    // One tick a second, counted by tmrCloseAfter_Timer against lCloseAfter.
    tmrCloseAfter->setInterval(1000);
    connect(tmrCloseAfter, &QTimer::timeout, this, &frmMessenger::tmrCloseAfter_Timer);
}

// Any style other than Personal shows the drawn skins and leaves the palette as it is. Personal
// hides them and colours the strip, the window and the three caller labels from stored colours, or
// from the pop-up's defaults where none parses.
void frmMessenger::ApplyLook()
{
    if (SettingText(Setting::Style) != u"Personal") {
        imgTop->show();
        imgMain->show();
        return;
    }
    imgTop->hide();
    imgMain->hide();
    // A colour not stored keeps the pop-up's own, never black on black.
    setTextColour(Picture1, QPalette::Window,
        ParseStoredColour(SettingText(Setting::picTitle)).value_or(kPopUpTitleColour));
    setTextColour(m_window, QPalette::Window,
        ParseStoredColour(SettingText(Setting::picBG)).value_or(kPopUpBackColour));
    const QColor text = ParseStoredColour(SettingText(Setting::picFont)).value_or(kPopUpTextColour);
    for (QLabel* label : {lblContact, lblCallerName, lblCallerNumber})
        setTextColour(label, QPalette::WindowText, text);
}

void frmMessenger::Place(qint64 leftTwips, qint64 topTwips)
{
    m_left = leftTwips;
    m_top = topTwips;
    if (m_window)
        m_window->move(px(leftTwips), px(topTwips));
}

void frmMessenger::SetTitle(const QString& title)
{
    if (m_window)
        lblTitle->setText(title);
}

void frmMessenger::SetCallerName(const QString& text)
{
    if (m_window)
        setFittedText(lblCallerName, text);
}

void frmMessenger::SetCallerNumber(const QString& text)
{
    if (m_window)
        setFittedText(lblCallerNumber, text);
}

void frmMessenger::SetContact(const QString& text)
{
    if (m_window)
        setFittedText(lblContact, text);
}

void frmMessenger::SetPicture(const QString& path)
{
    if (!m_window)
        return;
    QPixmap picture;
    // A picture that fails to load leaves the frame and any earlier picture as they were.
    if (!picture.load(path))
        return;
    ShowPictureKeepingAspect(imgContact, picture);
    Shape1->show();
    imgContact->show();
}

// Creates the window when needed, then fills it for a preview or clears it for a call. It starts
// the close count when bClose is set, and either places the window above the screen to slide down
// or puts it at 0, 0 at once.
void frmMessenger::Display()
{
    if (!m_window)
        Form_Load();
    // A preview belongs to the window that asked for it; a call to nobody.
    HoldFor(bTest ? m_previewOwner.data() : nullptr);
    m_previewOwner = nullptr;
    if (bTest) {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 imgMain, imgContact, lblContact, lblCallerName, lblCallerNumber, lblTitle, imgTop})
            control->setToolTip(g_sTrans(kSampleToolTip));
        lblContact->setText(g_sTrans(kSampleContact));
        lblCallerName->setText(g_sTrans(kSampleName));
        lblCallerNumber->setText(g_sTrans(kSampleNumber));
        // The sample shows its frame only when a picture was set before the preview.
        const bool picture = !imgContact->pixmap().isNull();
        Shape1->setVisible(picture);
        imgContact->setVisible(picture);
    } else {
        // A window left from a preview or an earlier call shows nothing of
        // them: the contact is known only once the caller ID arrives.
        for (QWidget* control : std::initializer_list<QWidget*>{imgMain, imgContact, lblTitle, imgTop})
            control->setToolTip(QString());
        lblContact->clear();
        lblContact->setToolTip(QString());
        imgContact->clear();
        imgContact->hide();
        Shape1->hide();
    }
    if (bClose)
        tmrCloseAfter->start();
    if (bAnimate) {
        sStat = QStringLiteral("ON");
        Place(0, -kHeightTwips);
        tmrAnimate->start();
    } else {
        Place(0, 0);
    }
}

// With animation, the window slides up and tmrAnimate_Timer destroys it; without, it goes at once.
void frmMessenger::UnDisplay()
{
    if (!m_window)
        return;
    if (bAnimate) {
        sStat = QStringLiteral("OFF");
        tmrAnimate->start();
    } else {
        DestroyWindow();
    }
}

void frmMessenger::tmrAnimate_Timer()
{
    if (!m_window)
        return;
    // With lAnimateFaster 0 the step is 50 twips: from a top of -120 the window goes to -70 and
    // -20, then snaps to 0 and the timer stops. Sliding off, it moves up by the step until it is
    // at or above -kHeightTwips, is set there and destroyed.
    const qint64 step = qint64(lAnimateFaster) + kStepTwips;
    if (sStat == u"ON" && m_top < 0) {
        if (-m_top > step) {
            Place(m_left, m_top + step);
        } else {
            Place(m_left, 0);
            tmrAnimate->stop();
        }
    }
    if (sStat == u"OFF") {
        if (m_top > -kHeightTwips) {
            Place(m_left, m_top - step);
        } else {
            Place(m_left, -kHeightTwips);
            DestroyWindow();
        }
    }
}

void frmMessenger::tmrCloseAfter_Timer()
{
    if (!m_window)
        return;
    // With lCloseAfter 5, ticks one to five count up and the sixth calls UnDisplay, about six
    // seconds after the start.
    if (lCloseTicks < lCloseAfter)
        ++lCloseTicks;
    else
        UnDisplay();
}

// Moves the hide watch from the previous owner to the new one and makes the pop-up transient for
// the owner's top-level window, or for none. m_window must exist here; Display loads it first.
void frmMessenger::HoldFor(QWidget* owner)
{
    if (m_heldBy != owner) {
        if (m_heldBy)
            m_heldBy->removeEventFilter(this);
        m_heldBy = owner;
        if (owner)
            owner->installEventFilter(this);
    }
    // A modal owner blocks every other window of the program, but not one
    // that stands for it.
    QWindow* parent = owner ? owner->window()->windowHandle() : nullptr;
    if (QWindow* handle = m_window->windowHandle())
        handle->setTransientParent(parent);
}

// Clears m_window before anything else, so every method that checks it treats the pop-up as gone
// while the widget still exists. Filters come off the owner, the window and its children, and the
// widget is deleted later. Resetting the control pointers and bTest makes the next Display build
// fresh controls that are not a preview.
void frmMessenger::DestroyWindow()
{
    if (!m_window)
        return;
    if (m_heldBy)
        m_heldBy->removeEventFilter(this);
    m_heldBy = nullptr;
    QWidget* window = m_window;
    m_window = nullptr;
    tmrAnimate->stop();
    tmrCloseAfter->stop();
    window->hide();
    for (QObject* control : window->findChildren<QObject*>())
        control->removeEventFilter(this);
    window->removeEventFilter(this);
    // A click may be running inside the window: it goes once that is over.
    window->deleteLater();
    Picture1 = imgTop = imgClose = lblTitle = imgContact = lblContact = lblCallerName = lblCallerNumber
        = imgMain = nullptr;
    Shape1 = nullptr;
    tmrAnimate = tmrCloseAfter = nullptr;
    bTest = false;
}

// The owner's Hide event destroys the pop-up. A press, release or double click on any watched
// control is consumed, and a release anywhere but the title strip closes the pop-up.
bool frmMessenger::eventFilter(QObject* watched, QEvent* event)
{
    // The preview goes with the window that showed it (OK, Cancel, close).
    if (watched == m_heldBy) {
        if (event->type() == QEvent::Hide)
            DestroyWindow();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress
        && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    // The title strip, its skin and the title do not react, nor let the
    // window under them react.
    if (watched == Picture1 || watched == imgTop || watched == lblTitle)
        return true;
    if (event->type() == QEvent::MouseButtonRelease)
        UnDisplay();
    return true;
}

#include "moc_frmMessenger.cpp"
