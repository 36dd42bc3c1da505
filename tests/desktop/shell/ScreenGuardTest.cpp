#include "desktop/app/ScreenGuard.h"
#include "tests/support/QtPrinters.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcScreenGuardTest, "ringvale.screenguardtest")

// What Qt says while the application object is made is held, and passed on
// in order, with its category, to the handler that was there before, which
// is back once the guard goes.
TEST(ScreenGuard, HoldsWhatQtSaysAndPassesItOnInOrderToTheHandlerBefore)
{
    // A message handler reaches nothing but statics.
    static QStringList heard;
    heard.clear();
    const QtMessageHandler before
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
              heard << QString::number(type) + u' ' + QString::fromUtf8(context.category) + u' ' + text;
          });
    {
        ScreenGuard guard;
        qWarning("first");
        qCWarning(lcScreenGuardTest) << "second";
        qCritical("third");
        EXPECT_TRUE(heard.isEmpty()) << heard.join(u'\n').toStdString();
    }
    EXPECT_EQ(heard,
        QStringList({u"1 default first"_s, u"1 ringvale.screenguardtest second"_s, u"2 default third"_s}));
    qWarning("after");
    EXPECT_EQ(heard.value(3), u"1 default after"_s);
    qInstallMessageHandler(before);
}

} // namespace
