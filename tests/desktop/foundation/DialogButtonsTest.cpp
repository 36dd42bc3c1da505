/*
 * Tests DialogButtons, which takes a window and its OK and Cancel buttons and returns a widget for
 * the layout. One test checks that Return in a text box clicks OK only when OK was made the
 * default before the call, and that this holds across a hide and a second showing. The other finds
 * the box by the object name "buttonBox" and checks the accept and reject roles, the object name
 * and the caption.
 */
#include "desktop/foundation/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A dialog with a text box and OK/Cancel in a button box, OK made the
// default or not before the box places it.
struct Dialog {
    explicit Dialog(bool okIsDefault)
    {
        // Auto-default is switched off on both buttons so that only the setDefault call decides
        // whether Return presses OK; a focused auto-default button could otherwise take the
        // default.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
        ok->setDefault(okIsDefault);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(text);
        layout->addWidget(DialogButtons(&window, ok, cancel));
    }

    // The window is declared first so it is built before the members below, which take it as their
    // parent and are deleted with it.
    QDialog window;
    QLineEdit* text = new QLineEdit(&window);
    QPushButton* ok = new QPushButton(u"OK"_s, &window);
    QPushButton* cancel = new QPushButton(u"Cancel"_s, &window);
};

} // namespace

TEST(DialogButtons, EnterPressesOkOnlyWhereTheWindowMadeItTheDefault)
{
    for (const bool okIsDefault : {false, true}) {
        SCOPED_TRACE(okIsDefault);
        Dialog d(okIsDefault);
        QSignalSpy pressed(d.ok, &QPushButton::clicked);
        // Each pass shows the dialog again; with OK as default the click count grows by one per
        // showing (1, then 2), otherwise it stays 0.
        for (int showing = 0; showing < 2; ++showing) {
            d.window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.window));
            EXPECT_EQ(d.ok->isDefault(), okIsDefault);
            d.text->setFocus();
            QTest::keyClick(d.text, Qt::Key_Return);
            EXPECT_EQ(pressed.count(), okIsDefault ? showing + 1 : 0);
            d.window.hide();
        }
    }
}

TEST(DialogButtons, TheButtonsKeepTheirNamesCaptionsAndRoles)
{
    Dialog d(false);
    d.ok->setObjectName(u"cmdOK"_s);
    auto* box = d.window.findChild<QDialogButtonBox*>(u"buttonBox"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(d.ok), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(d.cancel), QDialogButtonBox::RejectRole);
    EXPECT_EQ(d.window.findChild<QPushButton*>(u"cmdOK"_s), d.ok);
    EXPECT_EQ(d.cancel->text(), u"Cancel"_s);
}
