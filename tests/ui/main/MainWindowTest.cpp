/*
 * Drives the whole main window as a user would, by keys, clicks, menu actions and resizing, and
 * compares what follows with fixed texts, positions and recorded calls. Each test gets its own
 * fixture, sets up the connection state or the dictionary file where it matters, and only then
 * starts the program, because start-up reads both. Effects outside the window are read from the
 * fake services: message boxes, opened addresses and a common log. Sizes are stated in twips, 15
 * to a pixel, and converted for comparison with widget geometry.
 */
#include "DictionaryFile.h"
#include "MainWindowFixture.h"
#include "platform/Twips.h"
#include "startup/modHelp.h"
#include "support/TextFit.h"
#include "ui/extra/frmAbout.h"
#include "ui/extra/frmNagScreen2.h"
#include "ui/main/MDI.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

using mainwindow::MDI;
using testing::MainWindowFixture;

namespace {

// Separators are written as "-", so one list comparison checks the wording, the order and the
// grouping of a menu.
QStringList actionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* a : actions)
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Returns nullptr while no closing screen exists, so callers can test for its presence with the
// result alone.
extra::frmNagScreen2* closingScreen()
{
    return testing::findTopLevel<extra::frmNagScreen2>();
}

} // namespace

// Qt Test runs the private slots in the order declared here and pairs a test with its rows by the
// _data suffix, so the two names must change together.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row too, so no row sees the windows, files or recorded calls of the
    // one before.
    void init() { m_fixture = std::make_unique<MainWindowFixture>(); }
    void cleanup();

    void opensMaximizedWithThePaneInTheChildArea();
    void paneFollowsTheStartUpMaximizingOnly();
    void controlsMenusAndToolbar();
    void tabOrderFollowsTheTabIndexes();
    void textsShowWhole();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void f6MovesBetweenTheKeywordBoxAndThePage();
    void accessKeys();
    void dictionaryThatCannotBeOpenedIsReportedOnce_data();
    void dictionaryThatCannotBeOpenedIsReportedOnce();
    void resizeRuleRunsOnEveryResize();
    void commandsOpenTheirAddresses_data();
    void commandsOpenTheirAddresses();
    void aboutIsModal();
    void closingShowsTheClosingScreen_data();
    void closingShowsTheClosingScreen();

private:
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void MainWindowTest::cleanup()
{
    // Destroying the fixture deletes the windows, so the check below reports only those that
    // survived that.
    m_fixture.reset();
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
}

void MainWindowTest::opensMaximizedWithThePaneInTheChildArea()
{
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    // Showing may need a few turns of the event loop, hence the waiting form of the check.
    QTRY_VERIFY(mdi->isVisible());
    QVERIFY(mdi->isMaximized());
    QCOMPARE(mdi->windowTitle(), QStringLiteral("Zorvik Astrology Dictionary v1.80"));
    QVERIFY(!mdi->windowIcon().isNull());

    QVERIFY(mdi->existingPane());
    auto* window = qobject_cast<QMdiSubWindow*>(mdi->existingPane()->parentWidget());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->pos(), QPoint(0, 0));
    // The pane laid itself out from the maximized window: its width leaves out the panel and 250.
    QCOMPARE(window->width(), platform::twipsToPixels(mdi->outerSizeTwips().width() - 2925 - 250));
    // The height is that of the whole outer frame, with nothing taken off for the strips, so the
    // pane is taller than the child area that holds it.
    QCOMPARE(window->height(), mdi->frameGeometry().height());
    auto* area = mdi->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
    QCOMPARE(area->subWindowList().size(), 1);

    // The child area lies right of the keyword panel and between the strips.
    auto* picLeft = mdi->findChild<QWidget*>(QStringLiteral("picLeft"));
    auto* picTop = mdi->findChild<QWidget*>(QStringLiteral("picTop"));
    auto* picBottom = mdi->findChild<QWidget*>(QStringLiteral("picBottom"));
    // The widgets may have different parents, so edges are compared only after mapTo() has brought
    // them into the main window's coordinates. The point (width, 0) of the panel is its right
    // edge, and (0, height) of a strip its lower edge.
    const QPoint areaTopLeft = area->mapTo(mdi, QPoint(0, 0));
    QCOMPARE(areaTopLeft.x(), picLeft->mapTo(mdi, QPoint(picLeft->width(), 0)).x());
    QCOMPARE(areaTopLeft.y(), picTop->mapTo(mdi, QPoint(0, picTop->height())).y());
    QCOMPARE(area->mapTo(mdi, QPoint(0, area->height())).y(), picBottom->mapTo(mdi, QPoint(0, 0)).y());

    // What the pane reads of its host.
    QCOMPARE(mdi->picLeftWidthTwips(), 2925.0);
    QCOMPARE(mdi->picTopHeightTwips(), 645.0);
    QCOMPARE(mdi->picBottomHeightTwips(), 525.0);
    QCOMPARE(mdi->tbHeightTwips(), 540.0);
    QCOMPARE(mdi->outerSizeTwips(),
             QSize(mdi->frameGeometry().width() * 15, mdi->frameGeometry().height() * 15));
    // The blanks on both sides show that the host hands the text over untrimmed.
    m_fixture->txtKey()->setText(QStringLiteral(" mars "));
    QCOMPARE(mdi->keywordBoxText(), QStringLiteral(" mars "));
}

void MainWindowTest::paneFollowsTheStartUpMaximizingOnly()
{
    // Following a window manager's late maximizing needs a real one: the end-to-end test. Here:
    // once the user has restored the window, no size it takes resizes the pane, maximizing again
    // included.
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    QTRY_VERIFY(mdi->isVisible());
    QVERIFY(mdi->isMaximized());
    auto* window = qobject_cast<QMdiSubWindow*>(mdi->existingPane()->parentWidget());
    QWidget* browser = mdi->existingPane()->findChild<QWidget*>(QStringLiteral("WB"));
    // Both sizes are taken while the window is still maximized as start-up left it; every later
    // comparison is against these.
    const QSize paneBefore = window->size();
    const QSize browserBefore = browser->size();
    mdi->showNormal();
    for (const QSize size : {QSize(600, 500), QSize(700, 650)}) {
        mdi->resize(size);
        // Waits until the resize has taken effect; comparing the pane earlier would prove nothing
        // about its response.
        QTRY_COMPARE(mdi->size(), size);
        QCOMPARE(window->size(), paneBefore);
        QCOMPARE(browser->size(), browserBefore);
    }
    mdi->showMaximized();
    QTRY_VERIFY(mdi->isMaximized());
    // The maximized state can be reported before the new geometry arrives, so the test waits for
    // the frame to fill the available screen before it looks at the pane again.
    QTRY_COMPARE(mdi->frameGeometry().size(), mdi->screen()->availableGeometry().size());
    QCOMPARE(window->size(), paneBefore);
    QCOMPARE(browser->size(), browserBefore);
}

void MainWindowTest::controlsMenusAndToolbar()
{
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);

    const QList<std::pair<const char*, QString>> captions = {
        {"optWildCard", "Use WildCard (*)"},
        {"optExact", "Exact Search"},
        {"optGoogle", "Google Search"},
        {"cmdSearch", "&Search"},
        {"cmdDisplay", "&Display"},
        {"cmdDonate", "&Donate"},
        {"cmdExit", "E&xit"},
    };
    for (const auto& [name, caption] : captions) {
        QAbstractButton* b = m_fixture->button(name);
        QVERIFY2(b, name);
        QCOMPARE(b->text(), caption);
        // A child counts as visible only when its window is shown too, so start() must already
        // have shown the main window.
        QVERIFY(b->isVisible());
    }
    QVERIFY(m_fixture->button("optExact")->isChecked());
    QVERIFY(!m_fixture->button("optWildCard")->isChecked());
    QVERIFY(!m_fixture->button("optGoogle")->isChecked());
    auto* label1 = mdi->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label1->text(), QStringLiteral("Type in the Key&word to find:"));
    // The buddy link is what makes the "&w" in the label work: Alt+W moves the focus to the
    // label's buddy, as accessKeys() tries out.
    QCOMPARE(label1->buddy(), m_fixture->txtKey());
    QCOMPARE(m_fixture->lstKeys()->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Keywords"));
    QCOMPARE(m_fixture->lstKeys()->model()->columnCount(), 1);

    auto* label61 = mdi->findChild<QLabel*>(QStringLiteral("Label61"));
    QCOMPARE(label61->text(),
             QStringLiteral("The Most Popular Online Mystic Forum. Best Resource For Everything "
                            "Mystic. Visit www.zorvik.example Now"));
    for (const char* name : {"Label61", "lblCobrand", "lblFullBrand"})
        QCOMPARE(mdi->findChild<QLabel*>(QString::fromLatin1(name))->cursor().shape(),
                 Qt::PointingHandCursor);
    QCOMPARE(mdi->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
             QStringLiteral("Zorvik Love Compatibility Test"));
    for (const char* name : {"Label9", "Label6", "Label8"})
        QCOMPARE(mdi->findChild<QLabel*>(QString::fromLatin1(name))->text(),
                 QStringLiteral("Place you ad here permanently"));
    for (const char* name : {"Label10", "Label5", "Label7"})
        QCOMPARE(mdi->findChild<QLabel*>(QString::fromLatin1(name))->text(),
                 QStringLiteral("write to ads@zorvik.example"));

    QMenuBar* bar = mdi->menuBar();
    QCOMPARE(actionTexts(bar->actions()), QStringList({"&File", "&Help", "&Donate", "Make Money &Online"}));
    QCOMPARE(actionTexts(mdi->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions()),
             QStringList({"&Update", "-", "E&xit"}));
    QCOMPARE(actionTexts(mdi->findChild<QMenu*>(QStringLiteral("mnuHelp"))->actions()),
             QStringList({"&Online Help", "&Visit Us Online", "-", "Check for Software &Update", "-",
                          "&About Software"}));
    auto* makeMoney = mdi->findChild<QAction*>(QStringLiteral("mnuMakeMoney"));
    QVERIFY(!makeMoney->isEnabled());
    // The ampersands in the texts give the menus their access keys; a real shortcut on an entry
    // would work without the menu being open, and none may be set.
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions())
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
    }

    auto* tb = mdi->findChild<QToolBar*>(QStringLiteral("TB"));
    QStringList tips;
    // QAction falls back to its text when no tool tip is set. As the text must be empty here, the
    // tip has to be set explicitly, and the data must repeat it.
    for (QAction* a : tb->actions()) {
        tips.append(a->toolTip());
        QCOMPARE(a->data().toString(), a->toolTip());
        QVERIFY(!a->icon().pixmap(24, 24).isNull());
        QVERIFY(a->text().isEmpty());
    }
    QCOMPARE(tips, QStringList({"Back", "Forward", "Stop", "Refresh", "Home", "Search"}));
}

void MainWindowTest::f6MovesBetweenTheKeywordBoxAndThePage()
{
    // Set before start(), so that a page is loaded in the pane and can take the focus.
    m_fixture->services.connectionState->online = true;
    MDI* mdi = m_fixture->start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    m_fixture->txtKey()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_fixture->txtKey()));

    auto* pane = mdi->findChild<QWidget*>(QStringLiteral("frmMain"));
    QVERIFY(pane);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    // The focus may land on a widget nested deep inside the pane, so any descendant counts.
    // focusWidget() can be null while the focus moves, which is why it is tested first.
    QTRY_VERIFY(QApplication::focusWidget() && pane->isAncestorOf(QApplication::focusWidget()));
    // From the page, where Tab stays inside, F6 leads back to the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_fixture->txtKey()));
}

void MainWindowTest::textsShowWhole()
{
    // The keyword panel and the strips; the toolbar's advert strip is cut by its design.
    m_fixture->services.connectionState->online = false; // the notice shows in the pane
    MDI* mdi = m_fixture->start();
    QVERIFY(QTest::qWaitForWindowExposed(mdi));
    // Gathers the findings of all four areas before checking, so a single failure lists every
    // clipped text.
    QStringList clipped;
    for (const char* name : {"picLeft", "picTop", "picBottom", "frmMain"})
        clipped += fakes::clippedTexts(mdi->findChild<QWidget*>(QString::fromLatin1(name)));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void MainWindowTest::tabOrderFollowsTheTabIndexes()
{
    m_fixture->services.connectionState->online = true; // the page is there, and Tab passes it by
    MDI* mdi = m_fixture->start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    m_fixture->button("optExact")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_fixture->button("optExact"));

    // From Exit, Tab wraps to the option group: it never goes into the page.
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are seven stops, the option group counting as one. The seventh Tab is back on optExact
    // and the eighth on cmdDisplay, which shows that the round starts over in the same order.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, QStringList({"optExact", "cmdDisplay", "cmdSearch", "lstKeys", "txtKey", "cmdDonate",
                                 "cmdExit", "optExact", "cmdDisplay"}));

    // With another option selected, that one is the group's stop, both ways.
    m_fixture->button("optGoogle")->click();
    m_fixture->button("cmdExit")->setFocus();
    // Each stop is put in front of the list, so it reads in forward order although it was walked
    // backwards. Seven steps from cmdExit come round to cmdExit again.
    QStringList backwards{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        backwards.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backwards, QStringList({"cmdExit", "optGoogle", "cmdDisplay", "cmdSearch", "lstKeys", "txtKey",
                                     "cmdDonate", "cmdExit"}));
    // The walk ended on cmdExit, so one Tab forward enters the group at optGoogle, where the arrow
    // key has to start.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    // Within the group the arrow keys move the selection, upwards from Google to Exact.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), m_fixture->button("optExact"));
    QVERIFY(m_fixture->button("optExact")->isChecked());
}

void MainWindowTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Either the one log entry the key must produce, with its "open:" or "box:" prefix, or the
    // words "closing screen", which the test treats as a case of its own.
    QTest::addColumn<QString>("result");
    const QString donate = QStringLiteral("open:https://www.zorvik.example/donate.html");
    // The keyword box is empty after start-up, so Search and Display answer with this message
    // instead of a lookup.
    const QString emptyBox = QStringLiteral("box:Please Enter Search Term");
    QTest::newRow("Return on Donate") << "cmdDonate" << int(Qt::Key_Return) << donate;
    QTest::newRow("keypad Enter on Donate") << "cmdDonate" << int(Qt::Key_Enter) << donate;
    QTest::newRow("Space on Donate") << "cmdDonate" << int(Qt::Key_Space) << donate;
    QTest::newRow("Return on Search") << "cmdSearch" << int(Qt::Key_Return) << emptyBox;
    QTest::newRow("keypad Enter on Display") << "cmdDisplay" << int(Qt::Key_Enter) << emptyBox;
    QTest::newRow("Return on Exit") << "cmdExit" << int(Qt::Key_Return) << "closing screen";
}

void MainWindowTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, result);
    // Exit destroys the window during the test; the QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<MDI> mdi = m_fixture->start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    QAbstractButton* pressed = m_fixture->button(qPrintable(button));
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);
    // Start-up may have logged entries of its own. With three of them, mid(3) leaves only what the
    // key press added.
    const qsizetype before = m_fixture->services.log->size();
    QTest::keyClick(pressed, Qt::Key(key));
    if (result == QLatin1String("closing screen")) {
        QTRY_VERIFY(mdi.isNull());
        QVERIFY(closingScreen());
    } else {
        QTRY_COMPARE(m_fixture->services.log->mid(before), QStringList{result});
    }
}

void MainWindowTest::accessKeys()
{
    MDI* mdi = m_fixture->start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    // Starts away from the keyword box, so that Alt+W has to move the focus to pass.
    m_fixture->lstKeys()->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), m_fixture->txtKey());

    // With the box empty, Search and Display each show the empty-box message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(m_fixture->services.messageBox->texts(), QStringList({"Please Enter Search Term"}));
    // D is marked in the Display button, the Donate button and the Donate menu alike. A second
    // message shows that Display answered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(m_fixture->services.messageBox->texts().size(), 2);
    QVERIFY(m_fixture->services.addressOpener->addresses.isEmpty()); // Donate was not pressed
    // An access key must not leave its letter in the box, which held the focus when Alt+S was
    // pressed.
    QCOMPARE(m_fixture->txtKey()->text(), QString());
}

void MainWindowTest::dictionaryThatCannotBeOpenedIsReportedOnce_data()
{
    // Selects what is put at the dictionary's path. "missing" has no branch in the test, so
    // nothing is created for it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // what the line after the path says
    QTest::newRow("missing") << "missing"
                             << "cannot open: No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "is a folder, not a database file";
    QTest::newRow("damaged") << "damaged"
                             << "the file is too short to be an Access database";
    QTest::newRow("another password") << "password"
                                      << "the database password is wrong";
}

void MainWindowTest::dictionaryThatCannotBeOpenedIsReportedOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_fixture->dictionaryPath();
    if (kind == QLatin1String("folder")) {
        // A folder takes the very name the dictionary file should have.
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("damaged")) {
        // The file is local to this branch, so it is closed and its 16 bytes are written out
        // before the program starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Key,Link,Names\r\n");
    } else if (kind == QLatin1String("password")) {
        // An empty result means the file was made. It is a sound dictionary with one entry, and
        // only its password differs from the configured one.
        QCOMPARE(testing::makeDictionaryFile(path, testing::entriesFor({"Aries"}), QStringLiteral("other")),
                 QString());
    }
    // start() would create an empty dictionary for the "missing" row, and there would be nothing
    // to report.
    MDI* mdi = m_fixture->startWithoutDictionary();
    QVERIFY(mdi);

    // One box, before the window opens, naming the file and the reason; then the empty list.
    const auto& shown = m_fixture->services.messageBox->shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text,
             QStringLiteral("The Astrology Dictionary could not be opened\r") + path + ": " + reason);
    QCOMPARE(shown[0].icon, platform::MessageBox::Icon::Critical);
    // No parent was given, which fits a box that appears before there is a window to own it.
    QCOMPARE(shown[0].parent, nullptr);
    QVERIFY(m_fixture->listed().isEmpty());
    QTRY_VERIFY(mdi->isVisible());
    // The list's stored width, 2775, less 200, is still set.
    QCOMPARE(m_fixture->lstKeys()->header()->sectionSize(0), platform::twipsToPixels(2575));

    // Refilling the list from the same dictionary says nothing more.
    m_fixture->txtKey()->setText(QStringLiteral("x"));
    m_fixture->txtKey()->clear();
    QCOMPARE(shown.size(), 1);
}

void MainWindowTest::resizeRuleRunsOnEveryResize()
{
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    // Start-up leaves the window maximized; it is restored first so that it can take the sizes
    // below.
    mdi->showNormal();
    QTreeView* list = m_fixture->lstKeys();
    QAbstractButton* display = m_fixture->button("cmdDisplay");
    QAbstractButton* donate = m_fixture->button("cmdDonate");
    QAbstractButton* exitButton = m_fixture->button("cmdExit");

    for (const QSize size : {QSize(900, 700), QSize(1100, 500), QSize(700, 260), QSize(800, 620)}) {
        mdi->resize(size);
        QTRY_COMPARE(mdi->size(), size);
        const QSize outer = mdi->outerSizeTwips();
        // 4850 twips are about 323 pixels. A 260 pixel high window has 3900 twips before its frame
        // is added, so the subtraction would go negative; for such heights only the relative
        // positions below are checked.
        if (outer.height() >= 4850)
            QCOMPARE(list->height(), platform::twipsToPixels(outer.height() - 4850));
        QCOMPARE(display->y(), list->y() + list->height());
        // 990 and 300 twips are kept free from the right edge. A 900 pixel wide frame gives 13500
        // - 1290 = 12210 twips, so the button starts at 814.
        QCOMPARE(donate->x(), platform::twipsToPixels(outer.width() - 990 - 300));
        QCOMPARE(exitButton->x(), donate->x());
        // The box keeps its 190 pixels whatever the window's size.
        QCOMPARE(m_fixture->txtKey()->width(), platform::twipsToPixels(2850));
    }
}

void MainWindowTest::commandsOpenTheirAddresses_data()
{
    // Names a menu action, a button or a label; the test finds out which. An empty address means
    // that the click must open nothing.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("address");
    const QString site = QStringLiteral("https://www.zorvik.example");
    // Rows are built before init() has made a fixture, so the temporary folder in the help page's
    // address is not known yet. The test replaces this phrase with the real address.
    QTest::newRow("Online Help") << "mnuOnline"
                                 << "the shipped help page";
    // The same value the fixture's constructor puts into HomeSiteAddress, so these rows follow the
    // configuration and not a fixed site.
    const QString home = testing::kLoopback + QStringLiteral("home");
    QTest::newRow("Visit Us Online") << "mnuVisit" << home;
    QTest::newRow("Check for Software Update")
        << "mnuUpdateSoftware" << site + "/download/astrology-dictionary.html";
    QTest::newRow("Donate menu") << "mnuDonate" << site + "/donate.html";
    QTest::newRow("Donate button") << "cmdDonate" << site + "/donate.html";
    QTest::newRow("co-brand label") << "lblCobrand" << site + "/co-brand.html";
    QTest::newRow("full-brand label") << "lblFullBrand" << site + "/full-brand.html";
    QTest::newRow("forum banner") << "Label61" << home;
    QTest::newRow("sibling program advert") << "Label4" << home;
    QTest::newRow("advert without a handler") << "Label9" << QString();
    QTest::newRow("advert in the bar without a handler") << "Label6" << QString();
}

void MainWindowTest::commandsOpenTheirAddresses()
{
    QFETCH(QString, control);
    QFETCH(QString, address);
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    // The lookup is by type as well as name, so a button or label gives null here and is clicked
    // with the mouse instead.
    if (auto* action = mdi->findChild<QAction*>(control)) {
        action->trigger();
    } else {
        auto* widget = mdi->findChild<QWidget*>(control);
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
    }
    if (address == QLatin1String("the shipped help page"))
        address =
            QUrl::fromLocalFile(QFileInfo(m_fixture->dictionaryPath()).path() + "/help.html").toString();
    // The whole list is compared, so a control that opens its address twice fails as well as one
    // that opens nothing.
    const QStringList expected = address.isEmpty() ? QStringList() : QStringList{address};
    QCOMPARE(m_fixture->services.addressOpener->addresses, expected);
    QVERIFY(testing::findMdi() == mdi && mdi->isVisible());
}

void MainWindowTest::aboutIsModal()
{
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    bool sawAbout = false;
    // Queued before the trigger because a modal dialog holds up trigger() until it closes; the
    // timer fires inside the dialog's own event loop. It closes whichever modal window is active,
    // so a wrong one fails the test instead of blocking it.
    QTimer::singleShot(0, mdi, [&sawAbout] {
        QWidget* modal = QApplication::activeModalWidget();
        sawAbout = qobject_cast<extra::frmAbout*>(modal) != nullptr;
        if (modal)
            modal->close();
    });
    mdi->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    QVERIFY(sawAbout);
    QVERIFY(mdi->isVisible());

    // The switched-off command cannot be chosen; its handler opens the fully branded offer.
    mdi->findChild<QAction*>(QStringLiteral("mnuMakeMoney"))->trigger();
    QVERIFY(m_fixture->services.addressOpener->addresses.isEmpty());
    // Calls the handler directly, since a disabled action ignores trigger().
    mdi->mnuMakeMoney_Click();
    QCOMPARE(m_fixture->services.addressOpener->addresses,
             QStringList({"https://www.zorvik.example/full-brand.html"}));
}

void MainWindowTest::closingShowsTheClosingScreen_data()
{
    QTest::addColumn<QString>("how");
    // The row's value picks the route: this one calls close(), "mnuExit" is found as an action,
    // and "cmdExit" is no action and falls through to the button.
    QTest::newRow("close box") << "close box";
    QTest::newRow("File > Exit") << "mnuExit";
    QTest::newRow("Exit button") << "cmdExit";
}

void MainWindowTest::closingShowsTheClosingScreen()
{
    QFETCH(QString, how);
    QPointer<MDI> mdi = m_fixture->start();
    QVERIFY(mdi);
    // Watched separately from the window, to show that the pane is destroyed along with it.
    QPointer<browser::frmMain> pane = mdi->existingPane();
    QVERIFY(pane);

    if (how == QStringLiteral("close box"))
        QVERIFY(mdi->close());
    else if (auto* action = mdi->findChild<QAction*>(how))
        action->trigger();
    else
        m_fixture->button(qPrintable(how))->click();

    // Deletion may be put off until the event loop runs, so the test waits for the window to be
    // gone, not merely hidden.
    QTRY_VERIFY(mdi.isNull());
    QVERIFY(pane.isNull());
    extra::frmNagScreen2* screen = closingScreen();
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    // Comparing the full list rules out a second closing screen or any other window left behind.
    QCOMPARE(fakes::leftoverTopLevelWidgets(), QList<QWidget*>{screen});
    // The process lives on with the closing screen alone.
    QVERIFY(m_fixture->services.endCodes.isEmpty());
}

// The generated moc code included next needs the full definition of MainWindowTest, because a
// Q_OBJECT class in a .cpp file has no header for moc to include.
ZORVIK_MAINWINDOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
