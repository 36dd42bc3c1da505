/*
 * Shows one balloon tooltip at a time beside a widget, with a tail pointing at it. showFor closes
 * any earlier balloon and builds a new one, whose constructor sizes and places it through
 * layoutAt. layoutAt fixes the bubble, the tail's tip and the window mask that outline shapes, and
 * paintEvent draws inside the same geometry. The balloon closes on its timer, on a mouse press
 * anywhere in the program, on a key press, hide or focus loss of the anchor, or when the anchor is
 * destroyed; closing deletes it.
 */
#include "platform/widgets/BalloonTip.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWindow>

namespace {

constexpr int kMargin = 10;
constexpr int kIconSize = 16;
constexpr int kGap = 6; // between the icon and the texts, and the title and the text
constexpr int kTextWidth = 320;
constexpr int kTailHeight = 12;
constexpr int kTailWidth = 16;
constexpr int kTailOffset = 22; // from the bubble's near edge to the tail's tip
constexpr int kRadius = 6;

QPointer<BalloonTip>& currentBalloon()
{
    // The QPointer drops to null once the balloon deletes itself on close.
    static QPointer<BalloonTip> balloon;
    return balloon;
}

QIcon iconFor(int icon, const QStyle* style)
{
    switch (icon) {
    case BalloonTip::Information:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case BalloonTip::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case BalloonTip::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return {};
    }
}

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

} // namespace

void BalloonTip::showFor(QWidget* anchor, int icon, const QString& title, const QString& text, int timeoutMs)
{
    if (BalloonTip* old = currentBalloon())
        old->close();
    // A null anchor only takes the old balloon away.
    if (!anchor)
        return;
    auto* balloon = new BalloonTip(anchor, icon, title, text, timeoutMs);
    currentBalloon() = balloon;
    balloon->show();
    // This runs after show, once the balloon's native window exists.
    balloon->letClicksThrough();
}

void BalloonTip::letClicksThrough()
{
    // Qt's X11 platform (6.4) loses the input shape of a tool tip's window
    // as it shows it, and the balloon would take the clicks meant for what
    // it covers; said again once shown, the flag holds.
    QWindow* window = windowHandle();
    // Without a native window there is no flag to set again.
    if (!window)
        return;
    const Qt::WindowFlags flags = window->flags();
    window->setFlags(flags & ~Qt::WindowTransparentForInput);
    window->setFlags(flags);
}

void BalloonTip::hideFor(QWidget* anchor)
{
    // A balloon shown for another widget is left alone.
    if (BalloonTip* balloon = currentBalloon(); balloon && balloon->m_anchor == anchor)
        balloon->close();
}

BalloonTip* BalloonTip::current()
{
    BalloonTip* balloon = currentBalloon();
    // A balloon that is still alive but hidden counts as none.
    return balloon && balloon->isVisible() ? balloon : nullptr;
}

BalloonTip::BalloonTip(QWidget* anchor, int icon, const QString& title, const QString& text, int timeoutMs)
    // Clicks go through it to whatever it covers.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
    , m_anchor(anchor)
    , m_icon(icon)
    , m_title(title)
    , m_text(text)
{
    setObjectName(QStringLiteral("BalloonTip"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Following the anchor's direction puts the tail and the icon on its leading side.
    setLayoutDirection(anchor->layoutDirection());
    setPalette(QToolTip::palette());
    anchor->installEventFilter(this);
    // A press anywhere in the program takes it away, and goes on to its target.
    qApp->installEventFilter(this);
    connect(anchor, &QObject::destroyed, this, &QWidget::close);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
    // A timeout of 0 or less keeps the balloon until some event closes it.
    if (timeoutMs > 0)
        m_timer.start(timeoutMs);
    layoutAt(anchor);
}

void BalloonTip::layoutAt(QWidget* anchor)
{
    const QFontMetrics titleMetrics(titleFont(font()));
    const QFontMetrics textMetrics(font());
    const int iconWidth = hasIcon() ? kIconSize + kGap : 0;
    const int flags = Qt::TextWordWrap;
    const QRect titleRect
        = m_title.isEmpty() ? QRect() : titleMetrics.boundingRect(0, 0, kTextWidth, 1000, flags, m_title);
    const QRect textRect
        = m_text.isEmpty() ? QRect() : textMetrics.boundingRect(0, 0, kTextWidth, 1000, flags, m_text);
    const int textsWidth = qMax(titleRect.width(), textRect.width());
    const int textsHeight
        = titleRect.height() + textRect.height() + (titleRect.isEmpty() || textRect.isEmpty() ? 0 : kGap);
    const QSize bubble(
        kMargin * 2 + iconWidth + textsWidth, kMargin * 2 + qMax(textsHeight, hasIcon() ? kIconSize : 0));
    // The window is at least as wide as the tail's offset plus its width, 38 px, and adds the
    // tail's height to the bubble's.
    const QSize whole(qMax(bubble.width(), kTailOffset + kTailWidth), bubble.height() + kTailHeight);

    // The tail touches the box near its leading edge, below it when the
    // balloon fits under the box, else above it.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A 30 px wide box gives 15, which puts the tip in its middle; wider boxes keep the tip 20 px
    // in.
    const int alongBox = qMin(20, anchor->width() / 2);
    const int boxX = rtl ? anchor->width() - 1 - alongBox : alongBox;
    const QScreen* screen = anchor->screen();
    // Without a screen, any position fits.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    QPoint tip = anchor->mapToGlobal(QPoint(boxX, anchor->height() - 2));
    // The balloon goes below when the whole window still ends on the screen. Otherwise the tip
    // moves to the box's top and the balloon opens upward.
    m_tailOnTop = tip.y() + whole.height() <= area.bottom() + 1;
    if (!m_tailOnTop)
        tip = anchor->mapToGlobal(QPoint(boxX, 2));

    // Left to right, the tip lies kTailOffset in from the window's left edge; right to left, the
    // same distance in from its right edge.
    int left = rtl ? tip.x() - (whole.width() - 1 - kTailOffset) : tip.x() - kTailOffset;
    // The window is kept on screen where it fits; a window wider than the screen starts at the
    // screen's left edge.
    left = qBound(area.left(), left, qMax(area.left(), area.right() + 1 - whole.width()));
    const int top = m_tailOnTop ? tip.y() : tip.y() - whole.height() + 1;
    m_tip = tip;
    // This is measured after clamping, so the tail still points at the tip when the window has
    // been shifted.
    m_tailX = tip.x() - left;
    m_bubble = QRect(QPoint(0, m_tailOnTop ? kTailHeight : 0), bubble);
    setGeometry(left, top, whole.width(), whole.height());
    // The mask cuts the window to the bubble and tail, so the area outside them is not shown.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

QPainterPath BalloonTip::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(m_bubble).adjusted(0, 0, -1, -1), kRadius, kRadius);
    // The tail's base stays between the rounded corners, while its tip keeps the true m_tailX.
    const qreal x = qBound<qreal>(kRadius, m_tailX, m_bubble.width() - kRadius - 1);
    // The tail leans away from the balloon's middle, as a pointer does.
    const qreal baseNear = x < m_bubble.width() / 2 ? x : x - kTailWidth;
    QPolygonF tail;
    if (m_tailOnTop) {
        const qreal edge = m_bubble.top() + 1;
        // The base sits one pixel inside the bubble's edge, so the united outline has no seam.
        tail << QPointF(baseNear, edge) << QPointF(m_tailX, 0) << QPointF(baseNear + kTailWidth, edge);
    } else {
        const qreal edge = m_bubble.bottom() - 1;
        tail << QPointF(baseNear, edge) << QPointF(m_tailX, height() - 1)
             << QPointF(baseNear + kTailWidth, edge);
    }
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

void BalloonTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(outline());

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = m_bubble.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QRect texts = inner;
    if (hasIcon()) {
        const QRect iconRect = QStyle::alignedRect(
            layoutDirection(), Qt::AlignLeft | Qt::AlignTop, QSize(kIconSize, kIconSize), inner);
        iconFor(m_icon, style()).paint(&painter, iconRect);
        if (rtl)
            texts.setRight(iconRect.left() - kGap);
        else
            texts.setLeft(iconRect.right() + 1 + kGap);
    }
    painter.setPen(palette().color(QPalette::ToolTipText));
    const int align = Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    if (!m_title.isEmpty()) {
        painter.setFont(titleFont(font()));
        QRect used;
        painter.drawText(texts, align, m_title, &used);
        // The text starts one gap below where the title actually ended.
        texts.setTop(used.bottom() + 1 + kGap);
    }
    painter.setFont(font());
    painter.drawText(texts, align, m_text);
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        close();
        // Returning false lets the press go on to its target after the balloon closes.
        return false;
    }
    // The balloon never keeps the user in its box: it goes when the focus
    // moves on.
    if (watched == m_anchor
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::Hide
            || event->type() == QEvent::FocusOut))
        close();
    // All other events pass on unchanged.
    return QWidget::eventFilter(watched, event);
}

#include "moc_BalloonTip.cpp"
