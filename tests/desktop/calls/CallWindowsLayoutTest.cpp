#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"

#include "desktop/foundation/HubLink.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QDir>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class frmDialerLayoutTest : public CallWindowsFixture {
protected:
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        QDir(env.programFolder()).mkpath(u"Data"_s);
        SetHubLink(&hub);
    }
    void TearDown() override
    {
        dialer.reset();
        SetHubLink(nullptr);
        CallWindowsFixture::TearDown();
    }

    void useEnglish(const QString& direction, bool longer)
    {
        ResetTranslation();
        const QString path = m_texts.filePath(u"Layout.txt"_s);
        ASSERT_TRUE(LayoutChecks::writeEnglish(path, direction, longer));
        ASSERT_EQ(LoadTranslation(path), 0);
    }

    frmDialer& open(QSize size = {})
    {
        dialer = std::make_unique<frmDialer>(state);
        if (size.isValid())
            dialer->resize(size);
        dialer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialer.get()));
        dialer->layout()->activate();
        return *dialer;
    }

    HubLink hub;
    std::unique_ptr<frmDialer> dialer;
};

TEST_F(frmDialerLayoutTest, StartsAtItsDrawnSizeAndResizes)
{
    useEnglish(u"LTR"_s, false);
    frmDialer& f = open();
    EXPECT_EQ(f.size(), QSize(194, 284));
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-dialer-en.png"_s));
    // The lamps stay on their buttons, at the trailing end.
    for (auto [lamp, button] : {std::pair{f.Picture1, f.cndSend}, std::pair{f.Picture2, f.cmdEnd}}) {
        EXPECT_TRUE(button->geometry().contains(lamp->geometry())) << lamp->objectName().toStdString();
        EXPECT_GT(lamp->geometry().center().x(), button->geometry().center().x());
    }
    f.resize(300, 400);
    f.layout()->activate();
    EXPECT_EQ(f.size(), QSize(300, 400));
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_EQ(f.vbalStatusBar1->geometry().bottom(), 399);
    EXPECT_EQ(f.vbalStatusBar1->width(), 300);
}

TEST_F(frmDialerLayoutTest, RightToLeftMirrorsKeypadAndLamps)
{
    useEnglish(u"LTR"_s, false);
    frmDialer& ltr = open();
    const QSize size = ltr.size();
    const QRect one = ltr.findChild<QPushButton*>(u"cmd1"_s)->geometry();
    const QRect lamp = ltr.Picture1->geometry();
    dialer.reset();

    useEnglish(u"RTL"_s, false);
    frmDialer& rtl = open(size);
    ASSERT_EQ(rtl.size(), size);
    EXPECT_NEAR(rtl.findChild<QPushButton*>(u"cmd1"_s)->x(), LayoutChecks::mirroredX(one, size.width()), 2);
    EXPECT_NEAR(rtl.Picture1->x(), LayoutChecks::mirroredX(lamp, size.width()), 2);
    EXPECT_EQ(LayoutChecks::misplaced(&rtl), QStringList());
    EXPECT_TRUE(WidgetShots::save(&rtl, u"layout-dialer-rtl.png"_s));
}

TEST_F(frmDialerLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    useEnglish(u"LTR"_s, true);
    frmDialer& f = open();
    EXPECT_EQ(LayoutChecks::cut(&f), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-dialer-long.png"_s));
}

} // namespace

namespace {

// The journal viewer, in the same three translations.
class frmLogLayoutTest : public frmDialerLayoutTest {
protected:
    frmLog& openLog(QSize size = {})
    {
        log = std::make_unique<frmLog>();
        if (size.isValid())
            log->resize(size);
        log->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(log.get()));
        log->layout()->activate();
        return *log;
    }
    void TearDown() override
    {
        log.reset();
        frmDialerLayoutTest::TearDown();
    }

    std::unique_ptr<frmLog> log;
};

TEST_F(frmLogLayoutTest, StartsAtItsDrawnSizeAndMirrorsAsAWhole)
{
    useEnglish(u"LTR"_s, false);
    frmLog& ltr = openLog();
    EXPECT_EQ(ltr.size(), QSize(640, 440));
    EXPECT_EQ(LayoutChecks::misplaced(&ltr), QStringList());
    EXPECT_TRUE(WidgetShots::save(&ltr, u"layout-log-en.png"_s));
    const QSize size = ltr.size();
    const QRect files = ltr.List1->geometry();
    const QRect remove = LayoutChecks::inWindow(ltr.cmdDelete);
    log.reset();

    useEnglish(u"RTL"_s, false);
    frmLog& rtl = openLog(size);
    ASSERT_EQ(rtl.size(), size);
    EXPECT_NEAR(rtl.List1->x(), LayoutChecks::mirroredX(files, size.width()), 2);
    EXPECT_NEAR(LayoutChecks::inWindow(rtl.cmdDelete).x(), LayoutChecks::mirroredX(remove, size.width()), 2);
    EXPECT_EQ(LayoutChecks::misplaced(&rtl), QStringList());
    EXPECT_TRUE(WidgetShots::save(&rtl, u"layout-log-rtl.png"_s));
}

TEST_F(frmLogLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    useEnglish(u"LTR"_s, true);
    frmLog& f = openLog();
    EXPECT_EQ(LayoutChecks::cut(&f), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-log-long.png"_s));
}

} // namespace
