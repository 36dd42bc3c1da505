#include "desktop/foundation/OutsideText.h"

#include "tests/support/widgets/SeenText.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kOutsideTexts[] = {
    u"Ann Lee"_s,
    u"<h1>BIG</h1>"_s,
    u"<img src=/dev/zero>"_s,
    u"a < b & c > d"_s,
    u"<b>Bold</b>  two  spaces & &amp;"_s,
    u"line one\nline two"_s,
    QString(),
};

// What a person reads is the text as it came, in a label and in a tooltip,
// whether or not it looks like markup.
TEST(OutsideText, LabelsAndTooltipsShowTheTextAsItCame)
{
    for (const QString& text : kOutsideTexts) {
        SCOPED_TRACE(text.toStdString());
        QLabel label;
        ShowPlainText(&label, text);
        EXPECT_EQ(SeenText(&label), text);
        SetPlainToolTip(&label, text);
        EXPECT_EQ(SeenToolTip(&label), text);
    }
}

// A tooltip that does not look like markup is left as it is.
TEST(OutsideText, APlainLookingTooltipIsUnchanged)
{
    EXPECT_EQ(PlainToolTip(u"Ann Lee"_s), u"Ann Lee"_s);
    EXPECT_EQ(PlainToolTip(u"a < b"_s), u"a < b"_s);
}

// A picture fills its label on one side and keeps its proportions.
TEST(OutsideText, APictureKeepsItsAspectInItsLabel)
{
    const struct {
        QSize picture;
        QSize shown;
    } cases[] = {
        {{200, 50}, {100, 25}},
        {{50, 200}, {20, 80}},
        {{10, 10}, {80, 80}},
    };
    for (const auto& c : cases) {
        QLabel label;
        label.resize(100, 80);
        QPixmap picture(c.picture);
        picture.fill(Qt::red);
        ShowPictureKeepingAspect(&label, picture);
        EXPECT_EQ(label.pixmap().size(), c.shown) << c.picture.width() << "x" << c.picture.height();
        EXPECT_FALSE(label.hasScaledContents());
    }
}

} // namespace
