/*
 * A slider widget whose range, value, thumb size, colour, orientation and border live in m_model,
 * which measures everything in twips; the widget converts to and from pixels with the logical DPI
 * (1440 twips per inch). Each setter forwards to the model and then moves the child thumb with
 * placeThumb. Only setValue, a click on the groove and a left-button drag of the thumb emit
 * Changed. The thumb hands its mouse events back to the slider, which reports them as MouseDown
 * and MouseUp with button and shift codes and twip coordinates. resizeEvent gives the model the
 * new size in twips, so the thumb's extent follows the widget's.
 */
#include "desktop/foundation/cSlider.h"

#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {

// At 96 DPI one pixel is 1440 / 96 = 15 twips, so a 200-pixel slider is 3000 twips wide.
constexpr double kTwipsPerInch = 1440.0;
// A colour with this bit set stands for a system colour and is painted with the palette's button
// colour instead of being read as 0x00BBGGRR.
constexpr qint64 kSystemColourBit = 0x80000000;

// Buttons as a bit mask: left 1, right 2, middle 4, so left and right together give 3; thumbMoved
// acts only on exactly 1.
qint16 buttonCode(Qt::MouseButtons buttons)
{
    qint16 code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

// Modifiers as a bit mask: Shift 1, Control 2, Alt 4, so Control with Shift gives 3.
qint16 shiftCode(Qt::KeyboardModifiers modifiers)
{
    qint16 code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

// The frame's edge as the raised and sunken bits of the edge type ask.
void drawEdge(QPainter& painter, const QRect& rect, qint32 edge, const QPalette& palette)
{
    // Bits 1 and 4 ask for a raised edge, 2 and 8 for a sunken one; when both kinds are set the
    // panel is drawn raised, because sunken counts only without raised.
    const bool raised = edge & (1 | 4);
    const bool sunken = edge & (2 | 8);
    if (!raised && !sunken)
        return;
    // Two pixels only when both the low pair (1|2) and the high pair (4|8) have a bit: edge 5
    // draws raised at width 2, edge 2 sunken at width 1.
    const int lineWidth = ((edge & 3) && (edge & 12)) ? 2 : 1;
    qDrawShadePanel(&painter, rect, palette, sunken && !raised, lineWidth);
}

} // namespace

// The thumb takes the mouse while a button is down on it, so a drag goes on
// when the pointer leaves it.
class SliderThumb : public QWidget {
public:
    explicit SliderThumb(cSlider* slider)
        : QWidget(slider)
        , m_slider(slider)
    {
        setObjectName(QStringLiteral("picSlider"));
    }

protected:
    // The thumb's colour first, then an unpressed button frame over it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_slider->thumbColour());
        qDrawWinButton(&painter, rect(), palette(), false);
    }
    void mousePressEvent(QMouseEvent* event) override { m_slider->thumbPressed(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_slider->thumbReleased(event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_slider->thumbMoved(event); }

private:
    cSlider* m_slider;
};

cSlider::cSlider(QWidget* parent)
    : QWidget(parent)
    , m_thumb(new SliderThumb(this))
{
    // The slider's numbers run left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    // The model reads an empty bag and the thumb is placed at once, so it has a geometry before
    // the first resize or ReadProperties.
    m_model.readProperties({});
    placeThumb();
}

QWidget* cSlider::thumb() const
{
    return m_thumb;
}

double cSlider::twipsPerPixelX() const
{
    return kTwipsPerInch / logicalDpiX();
}

double cSlider::twipsPerPixelY() const
{
    return kTwipsPerInch / logicalDpiY();
}

QSize cSlider::sizeHint() const
{
    return QSize(200, 22);
}

void cSlider::setMin(qint32 v)
{
    m_model.setMin(v);
    placeThumb();
}

void cSlider::setMax(qint32 v)
{
    m_model.setMax(v);
    placeThumb();
}

// Of the setters only setValue emits Changed; range, width and orientation changes move the thumb
// silently.
void cSlider::setValue(qint32 v)
{
    m_model.setValue(v);
    placeThumb();
    emit Changed();
}

void cSlider::setSliderWidth(qint32 v)
{
    m_model.setSliderWidth(v);
    placeThumb();
}

void cSlider::setSliderColor(qint64 colour)
{
    m_model.setSliderColor(colour);
    // A colour change repaints the thumb but leaves its geometry as it is.
    m_thumb->update();
}

void cSlider::setOrientation(qint32 v)
{
    m_model.setOrientation(v);
    placeThumb();
}

void cSlider::setBorderStyle(qint32 v)
{
    m_model.setBorderStyle(v);
    update();
}

void cSlider::ReadProperties(const QVariantMap& bag)
{
    m_model.readProperties(bag);
    placeThumb();
    update();
}

void cSlider::resizeEvent(QResizeEvent*)
{
    // The size goes in twips together with both factors: at 15 twips per pixel a 200×22 widget is
    // 3000×330 twips.
    m_model.resize(
        width() * twipsPerPixelX(), height() * twipsPerPixelY(), twipsPerPixelX(), twipsPerPixelY());
    placeThumb();
}

void cSlider::placeThumb()
{
    const double x = twipsPerPixelX();
    const double y = twipsPerPixelY();
    // Twips back to pixels, rounded half to even, with the top always 0: a thumbLeft of 1507.5 at
    // 15 twips per pixel gives 100.5 and so x 100.
    m_thumb->setGeometry(int(RoundHalfEven(m_model.thumbLeft() / x)), 0,
        int(RoundHalfEven(m_model.thumbLength() / x)), int(RoundHalfEven(m_model.thumbHeight() / y)));
    m_thumb->update();
}

QColor cSlider::thumbColour() const
{
    // With the system bit set, the button colour; otherwise the low 32 bits are read as
    // 0x00BBGGRR.
    const qint64 colour = m_model.SliderColor();
    if (colour & kSystemColourBit)
        return palette().color(QPalette::Button);
    return ColorFromColorRef(qint32(colour));
}

void cSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QLineF groove = m_model.groove();
    const double x = twipsPerPixelX();
    const double y = twipsPerPixelY();
    const QPoint from(int(RoundHalfEven(groove.x1() / x)), int(RoundHalfEven(groove.y1() / y)));
    // The end point reuses the start's y, so the groove is drawn level whatever y2 the model
    // holds.
    const QPoint to(int(RoundHalfEven(groove.x2() / x)), from.y());
    // Two lines, one over the other: a sunken groove.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(from, to);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(from + QPoint(0, 1), to + QPoint(0, 1));
    drawEdge(painter, rect(), m_model.BorderStyle(), palette());
}

// Presses on the thumb go to the thumb, so this handles the rest of the widget: the model moves
// the value toward the click's x in twips, then Changed and LineMouseUp are both emitted on the
// press itself.
void cSlider::mousePressEvent(QMouseEvent* event)
{
    const float x = float(event->position().x() * twipsPerPixelX());
    const float y = float(event->position().y() * twipsPerPixelY());
    m_model.clickGroove(x);
    placeThumb();
    emit Changed();
    emit LineMouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), x, y);
}

void cSlider::thumbPressed(QMouseEvent* event)
{
    // Thumb presses and releases are only reported; the value changes through thumbMoved.
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
        float(event->position().x() * twipsPerPixelX()), float(event->position().y() * twipsPerPixelY()));
}

void cSlider::thumbReleased(QMouseEvent* event)
{
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
        float(event->position().x() * twipsPerPixelX()), float(event->position().y() * twipsPerPixelY()));
}

void cSlider::thumbMoved(QMouseEvent* event)
{
    // Only a drag with the left button alone moves the value; another button held as well gives a
    // code other than 1.
    if (buttonCode(event->buttons()) != 1)
        return;
    // The position is the thumb's own, since the event was delivered to the thumb, and is
    // converted to twips.
    m_model.dragThumb(event->position().x() * twipsPerPixelX());
    placeThumb();
    emit Changed();
}

#include "moc_cSlider.cpp"
