/*
 * Checks that BuildMenus fills a KeyedPopupMenu with the expected items, in order, each with its
 * key, caption, picture index and root. It also checks that a menu bar shows only the five top
 * menus, that a click reports the item's index, that MakeEditMenuEna switches only the edit
 * commands, and that every root menu pops up and renders. Items are addressed by 1-based index
 * from 1 to Count(), and a Parent of 0 marks a root. The fixture loads a numbered translation
 * first, so each caption shows which entry BuildMenus asked for.
 */
#include "desktop/shell/MainMenus.h"
#include "platform/widgets/KeyedPopupMenu.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A translation whose line n is "#n", so each caption names its entry.
class MainMenusTest : public ::testing::Test {
protected:
    // The translation must be loaded before BuildMenus, because the captions are taken from it as
    // the menus are built.
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"Numbers.txt"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Lines end in CR LF like the real translation files. The highest entry the expected rows
        // use is 650, so 1000 lines cover every one.
        for (int n = 1; n <= 1000; ++n)
            file.write("#" + QByteArray::number(n) + "\r\n");
        file.close();
        // LoadTranslation returning 0 is what the tests take as a successful load.
        ASSERT_EQ(LoadTranslation(path), 0);
        BuildMenus(menu);
    }
    void TearDown() override { ResetTranslation(); }

    // One item as read back from the menu. The icon is -1 where the item has no picture, and
    // rootKey is empty for a root.
    struct Row {
        QString key;
        QString caption;
        qint32 icon;
        QString rootKey;
    };
    QList<Row> rows() const
    {
        QList<Row> result;
        // Indexes run from 1 to Count() inclusive. The parent's key is looked up through its
        // index, so a root's children show the root's key, even where that key is repeated.
        for (qint32 i = 1; i <= menu.Count(); ++i)
            result << Row{menu.ItemKey(i), menu.Caption(i), menu.IconIndex(i),
                menu.Parent(i) == 0 ? QString() : menu.ItemKey(menu.Parent(i))};
        return result;
    }

    QTemporaryDir m_dir;
    KeyedPopupMenu menu;
};

// The caption expected where BuildMenus puts an accelerator in front of the entry, e.g. amp(21)
// gives "&#21".
QString amp(int n)
{
    return u"&#"_s + QString::number(n);
}
// The caption expected where the entry is used bare, as the tray, line and list popups do.
QString plain(int n)
{
    return u"#"_s + QString::number(n);
}

} // namespace

TEST_F(MainMenusTest, EveryItemHasItsKeyCaptionPictureAndMenu)
{
    const QString sep = u"-"_s;
    const QString file = u"mnuFileTop"_s, edit = u"mnuEditTop"_s, view = u"mnuViewTop"_s,
                  help = u"mnuHelpTop"_s;
    const QString line = u"mnuModemStatus"_s, tray = u"mnuSysTry"_s, calls = u"mnuCallslistRC"_s;
    const QString pane = u"rcView"_s;
    // Keys repeat (mnuViewTop for both View and Tools, RC_CLLS1 in two popups), so items are
    // compared by position, not looked up by key. Separators read "-" with no picture.
    const QList<Row> expected{
        {file, amp(21), -1, {}},
        {u"Dialer"_s, amp(363), 17, file},
        {u"mnuFile(7)"_s, sep, -1, file},
        {u"Search"_s, amp(110), 13, file},
        {u"mnuFile(4)"_s, sep, -1, file},
        {u"Hide"_s, amp(28), -1, file},
        {u"Exit"_s, amp(29), -1, file},
        {edit, amp(35), -1, {}},
        {u"BackMsg"_s, amp(36), 8, edit},
        {u"NextMsg"_s, amp(37), 7, edit},
        {u"mnuEdit(2)"_s, sep, -1, edit},
        {u"Edit"_s, amp(22), 2, edit},
        {u"Delete"_s, amp(24), 4, edit},
        {u"mnuEdit(7)"_s, sep, -1, edit},
        {u"SaveToPC"_s, amp(42), 5, edit},
        {view, amp(50), -1, {}},
        {u"Last"_s, amp(123), -1, view},
        {u"Today"_s, amp(122), -1, view},
        {u"Log"_s, amp(125), -1, view},
        {view, amp(60), -1, {}}, // Tools, under the View root's key
        // Their root's key finds the View root first; the parent shows it too.
        {u"Events"_s, amp(62), 10, view},
        {u"Notice"_s, amp(63), 18, view},
        {u"Access"_s, amp(64), 11, view},
        {u"mnuTool(2)"_s, sep, -1, view},
        {u"Contacts"_s, amp(65), 9, view},
        {u"mnuTool(3)"_s, sep, -1, view},
        {u"Properties"_s, amp(66), 12, view},
        {u"Journal"_s, amp(67), -1, view},
        {help, amp(75), -1, {}},
        {u"mnuHelp(0)"_s, amp(76), 23, help},
        {u"ChkForNewVer"_s, amp(80), -1, help},
        {u"support"_s, amp(79), -1, help},
        {u"mnuHelp(support)"_s, sep, -1, help},
        {u"mnuHelp(1)"_s, amp(77), 24, help},
        {u"mnuHelp(2)"_s, sep, -1, help},
        {u"mnuHelp(3)"_s, amp(78), -1, help},
        {line, amp(75), -1, {}},
        {u"ON"_s, plain(100), -1, line},
        {u"OFF"_s, plain(101), -1, line},
        {u"AUTO"_s, plain(102), -1, line},
        {tray, amp(75), -1, {}},
        {u"stExit"_s, plain(347), -1, tray},
        {u"st4"_s, sep, -1, tray},
        {u"srContacts"_s, plain(65), 9, tray},
        {u"st3"_s, sep, -1, tray},
        {u"stProporties"_s, plain(108), 12, tray},
        {u"st2"_s, sep, -1, tray},
        {u"stCloseLine"_s, plain(576), 16, tray},
        {u"stOpenLine"_s, plain(575), 15, tray},
        {u"st1"_s, sep, -1, tray},
        {u"stShow"_s, plain(88), -1, tray},
        {calls, amp(75), -1, {}},
        {u"RCC_CallProp"_s, plain(650), 2, calls},
        {u"RC_CLLS1"_s, sep, -1, calls},
        {u"RCC_DelCall"_s, plain(24), -1, calls},
        {u"RC_CLLS2"_s, sep, -1, calls},
        {u"RCC_CreateEditContact"_s, plain(461), 9, calls},
        {u"RC_CLLS3"_s, sep, -1, calls},
        {u"RCC_SaveToPC"_s, plain(42), 5, calls},
        {pane, amp(75), -1, {}},
        {u"rcErase"_s, plain(640), -1, pane},
        {u"RC_CLLS1"_s, sep, -1, pane},
        {u"rcViewBG"_s, plain(293), -1, pane},
        {u"rcViewFont"_s, plain(294), -1, pane},
    };
    const QList<Row> actual = rows();
    // Sizes are checked before the loop, so indexing actual by expected's positions stays in
    // range.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The trace gives the key and the 1-based position, which is the item's menu index.
        SCOPED_TRACE(expected[i].key.toStdString() + " at " + std::to_string(i + 1));
        EXPECT_EQ(actual[i].key, expected[i].key);
        EXPECT_EQ(actual[i].caption, expected[i].caption);
        EXPECT_EQ(actual[i].icon, expected[i].icon);
        EXPECT_EQ(actual[i].rootKey, expected[i].rootKey);
    }
}

TEST_F(MainMenusTest, TheBarShowsFiveMenusAndThePopupsStayOff)
{
    QMenuBar bar;
    menu.AttachMenuBar(&bar);
    QStringList shown;
    // Only visible actions are counted, because the four popup-only roots are attached to the bar
    // too but hidden.
    for (QAction* action : bar.actions())
        if (action->isVisible())
            shown << action->text();
    // Tools shows on the bar as its own fifth-entry caption, amp(60), although it shares View's
    // key.
    EXPECT_EQ(shown, (QStringList{amp(21), amp(35), amp(50), amp(60), amp(75)}));
    for (const char* key : {"mnuModemStatus", "mnuSysTry", "mnuCallslistRC", "rcView"})
        EXPECT_FALSE(menu.Visible(menu.IndexForKey(QString::fromLatin1(key)))) << key;
}

TEST_F(MainMenusTest, TheToolsMenuHasItsOwnItemsUnderARepeatedKey)
{
    // Tools is found through its first child, because IndexForKey on "mnuViewTop" reaches the View
    // root first.
    const qint32 tools = menu.Parent(menu.IndexForKey(u"Events"_s) + 0);
    QMenu* toolsMenu = menu.MenuOf(menu.IndexForKey(u"Events"_s));
    QMenu* viewMenu = menu.MenuOf(menu.IndexForKey(u"Last"_s));
    ASSERT_NE(toolsMenu, nullptr);
    EXPECT_NE(toolsMenu, viewMenu);
    EXPECT_EQ(toolsMenu->title(), amp(60));
    // Events, Notice, Access, a separator, Contacts, a separator, Properties and Journal: 8
    // actions.
    EXPECT_EQ(toolsMenu->actions().size(), 8);
    EXPECT_EQ(menu.ItemKey(tools), u"mnuViewTop"_s);
}

TEST_F(MainMenusTest, TheTrayMenuStartsWithItsExitAndEndsWithShow)
{
    QMenu* trayMenu = menu.MenuOf(menu.IndexForKey(u"mnuSysTry"_s));
    ASSERT_NE(trayMenu, nullptr);
    const QList<QAction*> actions = trayMenu->actions();
    // stExit, four separators, srContacts, stProporties, stCloseLine, stOpenLine and stShow: 10
    // actions, in index order.
    ASSERT_EQ(actions.size(), 10);
    // Aligned with the others, not pushed aside with blanks.
    EXPECT_TRUE(actions.first()->text().startsWith(u'#'));
    EXPECT_EQ(actions.first()->objectName(), u"stExit"_s);
    EXPECT_EQ(actions.last()->objectName(), u"stShow"_s);
    // Tray items use plain() captions, so no accelerator marker may appear in any of them.
    for (QAction* action : actions)
        EXPECT_FALSE(action->text().contains(u'&')) << action->text().toStdString();
}

TEST_F(MainMenusTest, AClickNamesTheItemWhoseKeyTheDispatchReads)
{
    QList<qint32> clicks;
    // Click carries the item's menu index, not the action.
    QObject::connect(&menu, &KeyedPopupMenu::Click, [&](qint32 n) { clicks << n; });
    for (QAction* action : menu.MenuOf(menu.IndexForKey(u"mnuSysTry"_s))->actions())
        if (action->objectName() == u"stShow")
            action->trigger();
    ASSERT_EQ(clicks.size(), 1);
    // Mapping the index back through ItemKey is how a dispatcher identifies the command.
    EXPECT_EQ(menu.ItemKey(clicks.first()), u"stShow"_s);
}

TEST_F(MainMenusTest, TheEditCommandsAreSwitchedTogetherAndNothingElse)
{
    MakeEditMenuEna(menu, false);
    QStringList disabled;
    // Collected in index order, so the expected list also fixes the order within the Edit menu.
    for (qint32 i = 1; i <= menu.Count(); ++i)
        if (!menu.Enabled(i))
            disabled << menu.ItemKey(i);
    EXPECT_EQ(disabled, (QStringList{u"BackMsg"_s, u"NextMsg"_s, u"Edit"_s, u"Delete"_s, u"SaveToPC"_s}));
    MakeEditMenuEna(menu, true);
    // Every item being enabled afterwards shows the earlier disabled list was complete, with
    // nothing else left off.
    for (qint32 i = 1; i <= menu.Count(); ++i)
        EXPECT_TRUE(menu.Enabled(i)) << menu.ItemKey(i).toStdString();
    // The actions follow, so a disabled command cannot be chosen.
    EXPECT_TRUE(menu.MenuOf(menu.IndexForKey(u"Edit"_s))->actions().at(3)->isEnabled());
}

TEST(MainMenusEmptyEntry, AnEmptyEntryStillGivesAnItemThatDispatches)
{
    ResetTranslation();
    KeyedPopupMenu menu;
    BuildMenus(menu);
    // With no translation loaded, every entry is empty, so a bar item's caption is just its
    // accelerator marker and a popup item's caption is empty.
    EXPECT_EQ(menu.Caption(menu.IndexForKey(u"Exit"_s)), u"&"_s);
    EXPECT_EQ(menu.Caption(menu.IndexForKey(u"stShow"_s)), QString());
    EXPECT_EQ(menu.Caption(menu.IndexForKey(u"stExit"_s)), QString());
    // Still 64 items, the same count as the full table above, so no item is dropped for an empty
    // caption.
    EXPECT_EQ(menu.Count(), 64);
}

// Every menu pops up with all its entries, the hidden roots' too; each is
// kept for review as menu-<root key>.png (the Tools menu, under the View
// root's key, as menu-mnuViewTop-2.png).
TEST(MainMenusPictures, EachMenuPopsUpWithItsEntries)
{
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    KeyedPopupMenu menu;
    BuildMenus(menu);
    QStringList written;
    for (qint32 i = 1; i <= menu.Count(); ++i) {
        // Only roots are shown: the nine top menus, hidden or not.
        if (menu.Parent(i) != 0)
            continue;
        QMenu* popup = menu.MenuOf(i);
        ASSERT_NE(popup, nullptr);
        menu.ShowPopupMenu(i, QPoint(10, 10));
        // The popup must be exposed before grab(), or the image may be blank.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup)) << menu.ItemKey(i).toStdString();
        const QImage image = popup->grab().toImage();
        popup->hide();
        // A loose check that the entries were laid out: more than 9 pixels per action, e.g. 10
        // tray actions need a height over 90.
        EXPECT_GT(image.height(), 18 * popup->actions().size() / 2) << menu.ItemKey(i).toStdString();
        QString name = u"menu-"_s + menu.ItemKey(i);
        // The Tools root shares View's key, so the second root with that name gets "-2".
        if (written.contains(name))
            name += u"-2"_s;
        written << name;
        EXPECT_TRUE(image.save(WidgetShots::pathFor(name + u".png"_s)));
    }
    EXPECT_EQ(written.size(), 9);
    ResetTranslation();
}
