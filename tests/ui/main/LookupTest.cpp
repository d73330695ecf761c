/*
 * Tests how the main window finds dictionary entries: filling the key list, searching by button or
 * Enter in three modes, and displaying an entry by button or double-click. A test writes a small
 * dictionary, starts the window through the fixture, acts on its controls and compares the list,
 * the search box, the browser pane and what the fake services recorded. The dictionary must be on
 * disk before the window starts, since the list is filled at the start. The pane's address and
 * visibility are separate results, because some searches change one without the other.
 */
#include "DictionaryFile.h"
#include "MainWindowFixture.h"
#include "dictionary/Matching.h"
#include "jet/Database.h"
#include "links/WebSearch.h"
#include "support/Process.h"
#include "support/TrickyKeys.h"
#include "ui/browser/PaneState.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/MDI.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>

using mainwindow::MDI;
using testing::Entry;
using testing::kLoopback;
using testing::MainWindowFixture;

namespace {

// Gives the Link value of a test row. A distinct slug per row lets a test tell from the pane's
// address which row was used, even where the keys are equal.
QString link(const QString& slug)
{
    return kLoopback + slug;
}

// Row order matters: "Mars" comes before "MARS" and before its own second row.
const QList<Entry> kRows = {
    {QStringLiteral("Aries"), link("Aries")},
    {QStringLiteral("Mars"), link("Mars-1")},
    {QStringLiteral("Mars Return"), link("MarsReturn")},
    {QStringLiteral("Ascendant"), link("Ascendant")},
    {QStringLiteral("MARS"), link("MARS")},
    {QStringLiteral("Mars"), link("Mars-2")},
    {QStringLiteral("Arabic Parts"), link("ArabicParts")},
    {std::nullopt, link("NullKey")},
    {QStringLiteral("Solar Arc"), link("SolarArc")},
    {QStringLiteral("Sun"), link("Sun")},
    {QStringLiteral("Vertex"), std::nullopt},
    {QStringLiteral("Pisces "), link("Pisces")}, // stored with a trailing blank
    {QStringLiteral("Ödipus"), link("Oedipus")}, // not ASCII
};

// The keys of kRows in row order without the null one, so 13 rows give 12 entries. Repeats, case
// and the trailing blank are kept, which makes row numbers usable: "MARS" is 4 and the second
// "Mars" is 5.
const QStringList kAllKeys = {"Aries",        "Mars",      "Mars Return", "Ascendant", "MARS",    "Mars",
                              "Arabic Parts", "Solar Arc", "Sun",         "Vertex",    "Pisces ", "Ödipus"};

const QString kEmpty = QStringLiteral("Please Enter Search Term");
// The two sentences are separated by a carriage return alone, and the comparison with the shown
// text is exact.
const QString kNotFound = QStringLiteral("Keyword not found - Please search in google\r"
                                         "Or write to us so that we can add the term in our dictionary");

// Takes the address from the program's own function, so the tests check which term is searched
// for, not how the search address is built.
QString searchFor(const QString& term)
{
    return links::webSearchAddressFor(term);
}

} // namespace

class LookupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsWithEveryKeyBeforeThePaneLoads();
    void searches_data();
    void searches();
    void typingNeitherFiltersNorSelects();
    void emptyingTheBoxListsEveryKeyAgain();
    void clickCopiesTheEntry();
    void optionButtonsMoveTheFocusOnly();
    void display_data();
    void display();
    void displayAfterAnEmptyResultIsNotFound();
    void doubleClickUsesTheDictionaryInEveryMode();
    void doubleClickWhereNoEntryLies();
    void displayRecreatesAClosedPane();
    void missingDictionary();
    void searchButtonKeepsTheListOverAnEmptiedTable();
    void windowAndToolListTheSameKeys();
    void aKeyThatCannotBeReadEndsTheListWhereANullKeyDoesNot();

private:
    MDI* start(const QList<Entry>& rows = kRows);
    // The occurrence counts from 0 and tells equal entries apart.
    void select(const QString& text, int occurrence = 0);
    QMdiSubWindow* paneWindow() const;
    QString paneUrl() const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void LookupTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void LookupTest::cleanup()
{
    // Taking the fixture down has to come before the check, which would otherwise find the main
    // window among the leftover widgets.
    m_fixture.reset();
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
}

// Writes the dictionary and then starts the window on it. A function returning a pointer cannot
// use QVERIFY, so a failed write is only logged and shows up in the checks of the calling test.
MDI* LookupTest::start(const QList<Entry>& rows)
{
    const QString made = testing::makeDictionaryFile(m_fixture->dictionaryPath(), rows);
    if (!made.isEmpty())
        qWarning("%s", qPrintable(made));
    return m_fixture->start();
}

// Makes an entry current and selected through the selection model. Unlike a mouse click, this does
// not copy the entry to the search box, so tests can have a selection that differs from the box.
void LookupTest::select(const QString& text, int occurrence)
{
    const QStringList entries = m_fixture->listed();
    int row = -1;
    for (int i = 0, seen = 0; i < entries.size(); ++i) {
        // The counter goes up only on a matching text, because the right side of the condition is
        // skipped otherwise. For "Mars", occurrence 0 is row 1 and occurrence 1 is row 5; "MARS"
        // in row 4 is not counted, as case matters here.
        if (entries[i] == text && seen++ == occurrence) {
            row = i;
            break;
        }
    }
    QVERIFY2(row >= 0, qPrintable(text));
    QTreeView* list = m_fixture->lstKeys();
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect);
}

// The pane sits inside an MDI subwindow, and that is what gets shown, hidden and closed. Null when
// there is no pane.
QMdiSubWindow* LookupTest::paneWindow() const
{
    browser::frmMain* pane = m_fixture->mdi()->existingPane();
    return pane ? qobject_cast<QMdiSubWindow*>(pane->parentWidget()) : nullptr;
}

// Empty both when there is no pane and when the pane has not been sent anywhere, so tests that
// need to tell these apart look at the pane itself.
QString LookupTest::paneUrl() const
{
    browser::frmMain* pane = m_fixture->mdi()->existingPane();
    return pane ? pane->WB()->url().toString() : QString();
}

void LookupTest::startsWithEveryKeyBeforeThePaneLoads()
{
    // Online: the pane's first page comes after the list is complete and after the check.
    m_fixture->services.connectionState->online = true;
    // Both start at -1, a value neither can take once the pane has been seen, so a pane that never
    // appears fails the comparisons.
    int listedWhenPaneCreated = -1;
    qint32 onlineWhenPaneCreated = -1;
    // Installed on the application, the filter sees the events of every object, including those
    // created inside start. It has to be a QObject but needs no signals, so it can be declared in
    // the function without Q_OBJECT.
    struct Watch : QObject {
        std::function<void()> onPane;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // During its constructor a child is not yet a frmMain and the cast gives null. The
            // cast succeeds when the finished pane is given a parent, so that is the moment at
            // which the two values are taken.
            if (e->type() == QEvent::ChildAdded &&
                qobject_cast<browser::frmMain*>(static_cast<QChildEvent*>(e)->child()))
                onPane();
            // Passes the base class's answer on, so the event is only watched and still reaches
            // its receiver.
            return QObject::eventFilter(o, e);
        }
    } watch;
    watch.onPane = [&] {
        // The window is looked up because start has not returned yet and mdi has no value at this
        // point.
        listedWhenPaneCreated = static_cast<int>(testing::findMdi()->keywordModel().count());
        onlineWhenPaneCreated = browser::OnlineFlag;
    };
    qApp->installEventFilter(&watch);
    MDI* mdi = start();
    qApp->removeEventFilter(&watch);
    QVERIFY(mdi);

    QCOMPARE(m_fixture->listed(), kAllKeys);
    // Equal to the full count, so the list was complete before the pane came into being.
    QCOMPARE(listedWhenPaneCreated, kAllKeys.size());
    QCOMPARE(onlineWhenPaneCreated, 1);
    QCOMPARE(m_fixture->services.connectionState->calls, 1);
    QCOMPARE(paneUrl(), link("home"));
    // The pane has used up the address it was waiting to show.
    QVERIFY(browser::PendingAddress.isEmpty());
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());
}

// Rows name the mode, how the search is started and the text in the box, followed by the expected
// list, messages and pane state. An empty navigatedTo means that the pane was not sent anywhere;
// opened holds addresses handed to the external browser.
void LookupTest::searches_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("navigatedTo");
    QTest::addColumn<bool>("paneShown");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("pending");

    const QStringList none;
    // The keys that begin with "ma" in any case, in row order. Both "Mars" rows are listed.
    const QStringList marsKeys = {"Mars", "Mars Return", "MARS", "Mars"};
    // The keys that contain "ar" in any case. "Arabic Parts" and "Solar Arc" contain it twice and
    // still appear once.
    const QStringList containsAr = {"Aries", "Mars",         "Mars Return", "MARS",
                                    "Mars",  "Arabic Parts", "Solar Arc"};
    const QString unchanged; // PendingAddress not checked

    // With a match, the button sends the pane to the web search for the term but leaves it hidden.
    // The next row is the counterpart: Enter shows the pane and sends it nowhere.
    QTest::newRow("Exact, button: two letters, any case, at the start only")
        << "optExact"
        << "button"
        << "ma" << marsKeys << none << searchFor("ma") << false << none << unchanged;
    QTest::newRow("Exact, Enter: two letters")
        << "optExact"
        << "enter"
        << "ma" << marsKeys << none << QString() << true << none << unchanged;
    // The blanks are removed before matching, and the web search gets the trimmed term in the case
    // it was typed in.
    QTest::newRow("Exact, button: a whole key and the longer keys, term trimmed")
        << "optExact"
        << "button"
        << "  MARS " << marsKeys << none << searchFor("MARS") << false << none << unchanged;
    // "rs" is inside "Mars" but begins no key. Without a match the list is emptied, the message
    // appears and the pane stays as it was.
    QTest::newRow("Exact, button: letters inside a key do not match")
        << "optExact"
        << "button"
        << "rs" << none << QStringList{kNotFound} << QString() << false << none << unchanged;
    QTest::newRow("Exact, Enter: no match")
        << "optExact"
        << "enter"
        << "zodiac" << none << QStringList{kNotFound} << QString() << false << none << unchanged;
    QTest::newRow("Exact, Enter: a key that is not ASCII, any case")
        << "optExact"
        << "enter"
        << "öD" << QStringList{"Ödipus"} << none << QString() << true << none << unchanged;
    // PendingAddress gets the pattern with its stars removed and in lower case, "dip", while the
    // web search gets the text as typed.
    QTest::newRow("WildCard, button: inside a key that is not ASCII")
        << "optWildCard"
        << "button"
        << "*DIP*" << QStringList{"Ödipus"} << none << searchFor("*DIP*") << false << none << "dip";
    // The star is dropped and does not stand for other letters: "a*r" becomes "ar". "Ascendant"
    // has an "a" but no "r", and no key is found merely because the two letters are apart.
    QTest::newRow("WildCard, button: a star between letters, key matched twice listed once")
        << "optWildCard"
        << "button"
        << "a*r" << containsAr << none << searchFor("a*r") << false << none << "ar";
    QTest::newRow("WildCard, Enter: stars around")
        << "optWildCard"
        << "enter"
        << "*SUN*" << QStringList{"Sun"} << none << QString() << true << none << "sun";
    // Removing the stars leaves an empty pattern, which every key contains. The last value is an
    // empty string but not a null one, so PendingAddress is compared and must be empty.
    QTest::newRow("WildCard, Enter: only stars lists every key")
        << "optWildCard"
        << "enter"
        << "***" << kAllKeys << none << QString() << true << none << "";
    // "mars return" holds "s r" across its blank. The other keys with a blank have different
    // letters beside it.
    QTest::newRow("WildCard, Enter: spaces are part of the pattern")
        << "optWildCard"
        << "enter"
        << "s r" << QStringList{"Mars Return"} << none << QString() << true << none << "s r";
    // The pattern is left in PendingAddress even though nothing matched and the pane was not used.
    QTest::newRow("WildCard, button: no match")
        << "optWildCard"
        << "button"
        << "zz" << none << QStringList{kNotFound} << QString() << false << none << "zz";

    // The button treats blanks as an empty box in all three modes: it asks for a term and leaves
    // the full list in place.
    for (const char* mode : {"optExact", "optWildCard", "optGoogle"}) {
        QTest::addRow("%s, button: empty box", mode)
            << mode << "button"
            << "" << kAllKeys << QStringList{kEmpty} << QString() << false << none << unchanged;
        QTest::addRow("%s, button: spaces only", mode)
            << mode << "button"
            << "   " << kAllKeys << QStringList{kEmpty} << QString() << false << none << unchanged;
    }
    QTest::newRow("Exact, Enter: empty box refills and asks")
        << "optExact"
        << "enter"
        << "" << kAllKeys << QStringList{kEmpty} << QString() << false << none << unchanged;
    QTest::newRow("WildCard, Enter: empty box refills and asks")
        << "optWildCard"
        << "enter"
        << "" << kAllKeys << QStringList{kEmpty} << QString() << false << none << unchanged;
    // Enter differs from the button here. The blanks are trimmed to an empty term, every key
    // begins with it, and no message appears.
    QTest::newRow("Exact, Enter: spaces only lists every key")
        << "optExact"
        << "enter"
        << "   " << kAllKeys << none << QString() << true << none << unchanged;
    // In this mode blanks are not trimmed, so a single one is a pattern of its own. It also finds
    // "Pisces " by the blank stored at its end.
    QTest::newRow("WildCard, Enter: a space lists the keys holding one")
        << "optWildCard"
        << "enter"
        << " " << QStringList{"Mars Return", "Arabic Parts", "Solar Arc", "Pisces "} << none << QString()
        << true << none << " ";
    // The text goes to the external browser untrimmed, and neither the list nor the pane changes.
    QTest::newRow("Google, button: the text as typed") << "optGoogle"
                                                       << "button"
                                                       << " Mars " << kAllKeys << none << QString() << false
                                                       << QStringList{searchFor(" Mars ")} << unchanged;
    QTest::newRow("Google, Enter: the text as typed")
        << "optGoogle"
        << "enter"
        << "Mars " << kAllKeys << none << QString() << false << QStringList{searchFor("Mars ")} << unchanged;
    QTest::newRow("Google, Enter: an empty box is searched, no message")
        << "optGoogle"
        << "enter"
        << "" << kAllKeys << none << QString() << false << QStringList{searchFor("")} << unchanged;
}

void LookupTest::searches()
{
    QFETCH(QString, mode);
    QFETCH(QString, trigger);
    QFETCH(QString, box);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, messages);
    QFETCH(QString, navigatedTo);
    QFETCH(bool, paneShown);
    QFETCH(QStringList, opened);
    QFETCH(QString, pending);

    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    // Choosing a mode also puts the focus in the search box, which the next check confirms before
    // any key is sent there.
    m_fixture->button(qPrintable(mode))->click();
    QCOMPARE(m_fixture->mdi()->focusWidget(), m_fixture->txtKey());
    m_fixture->txtKey()->setText(box);
    // Hidden beforehand, so a visible pane afterwards can only have been shown by the search
    // itself.
    paneWindow()->hide();
    // A marker no search produces. A search that leaves PendingAddress alone would be caught by
    // the rows that check it.
    browser::PendingAddress = QStringLiteral("untouched");

    if (trigger == QStringLiteral("button"))
        QTest::mouseClick(m_fixture->button("cmdSearch"), Qt::LeftButton);
    else
        QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);

    QCOMPARE(m_fixture->listed(), listed);
    QCOMPARE(m_fixture->services.messageBox->texts(), messages);
    QCOMPARE(paneUrl(), navigatedTo);
    QCOMPARE(paneWindow()->isVisible(), paneShown);
    QCOMPARE(m_fixture->services.addressOpener->addresses, opened);
    // Null means not checked, while an empty string is a real expectation. Testing isEmpty here
    // would skip the row with only stars.
    if (!pending.isNull())
        QCOMPARE(browser::PendingAddress, pending);
    // Enter reaches the box like any other key; the box keeps its text.
    QCOMPARE(m_fixture->txtKey()->text(), box);
    // After a message the user must be able to correct the term at once, so the box has the focus.
    if (!messages.isEmpty())
        QCOMPARE(m_fixture->mdi()->focusWidget(), m_fixture->txtKey());
}

// The list changes only on a search or when the box becomes blank. Letters typed into it neither
// shorten the list nor select the first entry that fits.
void LookupTest::typingNeitherFiltersNorSelects()
{
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    QTest::keyClicks(m_fixture->txtKey(), QStringLiteral("mar"));
    QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("mar"));
    QCOMPARE(m_fixture->listed(), kAllKeys);
    QVERIFY(m_fixture->lstKeys()->selectionModel()->selectedRows().isEmpty());
}

void LookupTest::emptyingTheBoxListsEveryKeyAgain()
{
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    // "su" begins only "Sun", so the list is down to one entry before the deletions start.
    QTest::keyClicks(m_fixture->txtKey(), QStringLiteral("su"));
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
    QCOMPARE(m_fixture->listed(), QStringList{"Sun"});
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Backspace);
    QCOMPARE(m_fixture->listed(), QStringList{"Sun"}); // "s" is not blank
    // The second deletion empties the box, and that change alone refills the list without Enter
    // and without a message.
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Backspace);
    QCOMPARE(m_fixture->listed(), kAllKeys);
    // Every change that leaves the box blank fills the list afresh, never twice over.
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Space);
    QCOMPARE(m_fixture->listed(), kAllKeys);
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());
}

void LookupTest::clickCopiesTheEntry()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    QTreeView* list = m_fixture->lstKeys();
    // Setting text does not filter, so the list is still complete and row 4 is where the next line
    // expects it.
    m_fixture->txtKey()->setText(QStringLiteral("typed"));
    const QRect second = list->visualRect(list->model()->index(4, 0)); // "MARS"
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("MARS"));
    QCOMPARE(m_fixture->listed(), kAllKeys);

    // In an empty list there is nothing to copy.
    m_fixture->txtKey()->setText(QStringLiteral("zz"));
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
    QVERIFY(m_fixture->listed().isEmpty());
    // The click lands where an entry would be if the list had any. The text in the box must
    // survive it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("zz"));
}

void LookupTest::optionButtonsMoveTheFocusOnly()
{
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    m_fixture->txtKey()->setText(QStringLiteral("ar"));
    // The focus starts on the list, so finding it in the box afterwards shows that the click moved
    // it there.
    m_fixture->lstKeys()->setFocus();
    // optExact comes last, which is why the mode read after the loop has to be Exact.
    for (const char* name : {"optWildCard", "optGoogle", "optExact"}) {
        QTest::mouseClick(m_fixture->button(name), Qt::LeftButton);
        QVERIFY(m_fixture->button(name)->isChecked());
        QCOMPARE(m_fixture->mdi()->focusWidget(), m_fixture->txtKey());
        QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("ar"));
        QCOMPARE(m_fixture->listed(), kAllKeys);
    }
    QCOMPARE(mdi->searchMode(), MDI::SearchMode::Exact);
}

// Rows describe a press of the display button with some text in the box and perhaps a selected
// entry. A null pending is not compared.
void LookupTest::display_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("selected"); // "" for no selection
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("navigatedTo");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("pending");

    const QStringList none;
    QTest::newRow("the selected entry replaces the typed text")
        << "optExact"
        << "something else"
        << "Sun"
        << "Sun" << link("Sun") << none << none << link("Sun");
    QTest::newRow("keys differing in case: the first row in query order wins")
        << "optExact"
        << ""
        << "MARS"
        << "MARS" << link("Mars-1") << QStringList{kEmpty} << none << QString();
    // The lookup goes by text and ignores case, so it stops at the "Mars" in row 1, ahead of the
    // selected "MARS" in row 4. The box still shows the selected entry's own spelling.
    QTest::newRow("selected MARS with text typed")
        << "optWildCard"
        << "x"
        << "MARS"
        << "MARS" << link("Mars-1") << none << none << link("Mars-1");
    // For the lookup the text is trimmed and compared without case, "  sUN " finding "Sun". The
    // box itself keeps what was typed.
    QTest::newRow("no selection: the typed key, ignoring case")
        << "optExact"
        << "  sUN "
        << ""
        << "  sUN " << link("Sun") << none << none << link("Sun");
    QTest::newRow("no selection: a key that is not ASCII, typed in another case")
        << "optExact"
        << "ÖDIPUS"
        << ""
        << "ÖDIPUS" << link("Oedipus") << none << none << link("Oedipus");
    // Without a matching row the term takes the place of the link. It is lower-cased, and the pane
    // shows the web search for it while PendingAddress holds the bare term.
    QTest::newRow("no selection and no such key: the lower-cased term")
        << "optExact"
        << "Midheaven"
        << ""
        << "Midheaven" << searchFor("midheaven") << none << none << "midheaven";
    // The display button does not count blanks as an empty box, while the search button does, as
    // the rows of searches_data show.
    QTest::newRow("spaces only are not empty: the selection replaces them")
        << "optExact"
        << "   "
        << "Aries"
        << "Aries" << link("Aries") << none << none << link("Aries");
    // The row is found but has a null Link, so the outcome is the same as for an unknown key.
    QTest::newRow("a matching row without a Link leaves the term")
        << "optExact"
        << "x"
        << "Vertex"
        << "Vertex" << searchFor("vertex") << none << none << "vertex";
    // The entry's text is trimmed to "pisces" before the lookup, and that is not equal to the
    // stored key with its blank.
    QTest::newRow("a key stored with a blank matches no trimmed term: the term, lower-cased")
        << "optExact"
        << "x"
        << "Pisces "
        << "Pisces " << searchFor("pisces") << none << none << "pisces";
    // In this mode the selection is ignored: the box keeps its text, which goes to the external
    // browser with its blanks.
    QTest::newRow("Google: the box text goes to the web search")
        << "optGoogle"
        << " Sun "
        << "Aries"
        << " Sun " << QString() << none << QStringList{searchFor(" Sun ")} << QString();
    QTest::newRow("Google: an empty box too, without a message")
        << "optGoogle"
        << ""
        << ""
        << "" << QString() << none << QStringList{searchFor("")} << QString();
}

void LookupTest::display()
{
    QFETCH(QString, mode);
    QFETCH(QString, box);
    QFETCH(QString, selected);
    QFETCH(QString, boxAfter);
    QFETCH(QString, navigatedTo);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, opened);
    QFETCH(QString, pending);

    MDI* mdi = start();
    QVERIFY(mdi);
    m_fixture->button(qPrintable(mode))->click();
    // Set before selecting, because a blank text refills the list, which could drop a selection
    // made earlier.
    m_fixture->txtKey()->setText(box);
    if (!selected.isEmpty())
        select(selected);
    paneWindow()->hide();

    QTest::mouseClick(m_fixture->button("cmdDisplay"), Qt::LeftButton);

    QCOMPARE(m_fixture->services.messageBox->texts(), messages);
    QCOMPARE(m_fixture->services.addressOpener->addresses, opened);
    if (messages.isEmpty()) {
        QCOMPARE(m_fixture->txtKey()->text(), boxAfter);
        QCOMPARE(paneUrl(), navigatedTo);
        // The pane was hidden above, so it is visible exactly when the display sent it somewhere.
        QCOMPARE(paneWindow()->isVisible(), !navigatedTo.isEmpty());
        if (!pending.isNull())
            QCOMPARE(browser::PendingAddress, pending);
    } else {
        // An empty box: every key listed once, the message, and the focus in the box.
        QCOMPARE(m_fixture->listed(), kAllKeys);
        QCOMPARE(paneUrl(), QString());
        QCOMPARE(mdi->focusWidget(), m_fixture->txtKey());
    }
}

// "Sun" is in the dictionary but is not found, because the list is still empty from the search for
// "zz" and an empty list settles the matter before any lookup. One message comes from the search
// and one from the display.
void LookupTest::displayAfterAnEmptyResultIsNotFound()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    m_fixture->txtKey()->setText(QStringLiteral("zz"));
    m_fixture->button("cmdSearch")->click();
    QVERIFY(m_fixture->listed().isEmpty());
    m_fixture->txtKey()->setText(QStringLiteral("Sun"));
    m_fixture->button("cmdDisplay")->click();
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList({kNotFound, kNotFound}));
    QCOMPARE(paneUrl(), QString());
}

void LookupTest::doubleClickUsesTheDictionaryInEveryMode()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    // This mode sends the display button to the external browser. The double-click must use the
    // dictionary all the same, so no address may be opened.
    m_fixture->button("optGoogle")->click();
    m_fixture->txtKey()->setText(QStringLiteral("typed"));
    paneWindow()->hide();
    QTreeView* list = m_fixture->lstKeys();
    // Row 5 is the second "Mars", whose own link ends in "Mars-2". The pane must nevertheless get
    // the link of row 1.
    const QPoint secondMars = list->visualRect(list->model()->index(5, 0)).center();
    // A double-click as the user makes it: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, secondMars);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, secondMars);

    QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("Mars"));
    // The first row whose key equals the entry's text, not the entry's own row.
    QCOMPARE(paneUrl(), link("Mars-1"));
    QVERIFY(paneWindow()->isVisible());
    QVERIFY(m_fixture->services.addressOpener->addresses.isEmpty());
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());

    // No row matches the trimmed text of an entry stored with a blank: the pane is sent to the
    // term itself, in its own case.
    const QPoint pisces = list->visualRect(list->model()->index(kAllKeys.indexOf("Pisces "), 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pisces);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pisces);
    // The term keeps its case here, "Pisces", where the display button gives "pisces" for the same
    // entry.
    QCOMPARE(browser::PendingAddress, QStringLiteral("Pisces"));
    QCOMPARE(paneUrl(), searchFor("Pisces"));
}

void LookupTest::doubleClickWhereNoEntryLies()
{
    // The list's double-click is not tied to an entry: below the entries it works on the
    // selected one, and in an empty list it finds the list empty.
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    paneWindow()->hide();
    QTreeView* list = m_fixture->lstKeys();
    m_fixture->txtKey()->setText(QStringLiteral("sun"));
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
    QCOMPARE(m_fixture->listed(), QStringList{"Sun"});
    select(QStringLiteral("Sun"));
    // Five pixels above the lower edge, far below the single entry. The next line makes sure that
    // no entry lies there.
    const QPoint belowTheEntries(5, list->viewport()->height() - 5);
    QVERIFY(!list->indexAt(belowTheEntries).isValid());
    // Sent without a click before it, as a click on the empty area might change the selection this
    // test depends on.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, belowTheEntries);
    QCOMPARE(paneUrl(), link("Sun"));
    QVERIFY(paneWindow()->isVisible());
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());

    m_fixture->txtKey()->setText(QStringLiteral("zz"));
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
    QVERIFY(m_fixture->listed().isEmpty());
    // Takes the focus away from the box, so that the last check shows the message path putting it
    // back.
    list->setFocus();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // One message from Enter and one from the double-click in the empty list.
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList({kNotFound, kNotFound}));
    QCOMPARE(m_fixture->txtKey()->text(), QStringLiteral("zz"));
    QCOMPARE(mdi->focusWidget(), m_fixture->txtKey());
}

void LookupTest::displayRecreatesAClosedPane()
{
    // Online, a pane created by the request shows PendingAddress itself and empties it.
    m_fixture->services.connectionState->online = true;
    MDI* mdi = start();
    QVERIFY(mdi);
    // Watches the first pane, so the test can wait for its deletion. Closing deletes it only once
    // events are handled, and until then it would still count as the existing pane.
    QPointer<browser::frmMain> first = mdi->existingPane();
    paneWindow()->close();
    QTRY_VERIFY(first.isNull());

    m_fixture->txtKey()->setText(QStringLiteral("sol"));
    // "sol" was typed but not searched for, so the list is complete and the entry can be selected.
    select(QStringLiteral("Solar Arc"));
    m_fixture->button("cmdDisplay")->click();
    QVERIFY(mdi->existingPane());
    QVERIFY(paneWindow()->isVisible());
    QCOMPARE(paneUrl(), link("SolarArc"));
    QVERIFY(browser::PendingAddress.isEmpty());
}

// Without a dictionary every action has to end in the not-found message, with the list empty and
// the pane unused.
void LookupTest::missingDictionary()
{
    MDI* mdi = m_fixture->startWithoutDictionary();
    QVERIFY(mdi);
    QCOMPARE(m_fixture->services.messageBox->shown.size(), 1); // the dictionary could not be opened
    // Drops the message from the start, so the counts below cover only the actions of the loop.
    m_fixture->services.messageBox->shown.clear();
    QVERIFY(m_fixture->listed().isEmpty());
    for (const char* mode : {"optExact", "optWildCard"}) {
        m_fixture->button(mode)->click();
        m_fixture->txtKey()->setText(QStringLiteral("mars"));
        m_fixture->button("cmdSearch")->click();
        QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
        m_fixture->button("cmdDisplay")->click();
        mdi->lstKeys_DblClick();
    }
    // Four actions in each of two modes: the search button, Enter, the display button and the
    // double-click.
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList(8, kNotFound));
    // Emptying the box normally refills the list. With nothing to read it stays empty, and no
    // ninth message appears.
    m_fixture->txtKey()->clear();
    QVERIFY(m_fixture->listed().isEmpty());
    QCOMPARE(m_fixture->services.messageBox->shown.size(), 8);
    QCOMPARE(paneUrl(), QString());
}

void LookupTest::searchButtonKeepsTheListOverAnEmptiedTable()
{
    // Exact mode clears the list only when the table has rows to walk; Enter always clears it.
    MDI* mdi = start();
    QVERIFY(mdi);
    // The file is replaced by one with an empty table while the window still lists the old keys,
    // so the next search meets a table without rows.
    QVERIFY(QFile::remove(m_fixture->dictionaryPath()));
    QCOMPARE(testing::makeDictionaryFile(m_fixture->dictionaryPath(), {}), QString());
    m_fixture->txtKey()->setText(QStringLiteral("sun"));
    m_fixture->button("cmdSearch")->click();
    QCOMPARE(m_fixture->listed(), kAllKeys);
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());
    // The kept list is not empty, so the button behaves as after a match and sends the pane to the
    // web search.
    QCOMPARE(paneUrl(), searchFor("sun"));
    QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
    QVERIFY(m_fixture->listed().isEmpty());
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList{kNotFound});
}

// Keys that change length when lower-cased, searched for in the window (Enter) and with the tool
// over the same file: both list what lower-casing the whole key gives, in row order.
void LookupTest::windowAndToolListTheSameKeys()
{
    QStringList keys;
    for (const char* key : testsupport::kTrickyKeys)
        keys.append(QString::fromUtf8(key));
    QList<Entry> rows = testing::entriesFor(keys);
    // A null key must appear in neither list, so it is added to the rows but not to the keys the
    // expectation is built from.
    rows.append({std::nullopt, link("NullKey")});
    MDI* mdi = start(rows);
    QVERIFY(mdi);
    // The tool runs as a process of its own and gets the database password through this
    // configuration file.
    const QString ini = m_fixture->folder() + QStringLiteral("/tool.ini");
    QFile iniFile(ini);
    QVERIFY(iniFile.open(QIODevice::WriteOnly));
    iniFile.write("DatabasePassword=" + testing::kDictionaryPassword.toUtf8() + "\n");
    iniFile.close();

    const QStringList terms = {QStringLiteral("İstanbul"),   QStringLiteral("İ"),
                               QStringLiteral("i̇"),          QStringLiteral("i"),
                               QStringLiteral("ẞ"),          QStringLiteral("ß"),
                               QStringLiteral("σ"),          QStringLiteral("ΣΕΛΗΝΗ"),
                               QStringLiteral("ﬁ"),          QStringLiteral("ｆ"),
                               QStringLiteral("k"),          QStringLiteral("café"),
                               QStringLiteral("Cafe\u0301"), QStringLiteral("ǆ"),
                               QStringLiteral("☉"),          QString::fromUtf8("\xF0\x90\x90\xA8"),
                               QStringLiteral("mars"),       QStringLiteral("*")};
    for (const bool wildCard : {false, true}) {
        m_fixture->button(wildCard ? "optWildCard" : "optExact")->click();
        for (const QString& term : terms) {
            // The term is prepared by the program's own functions, while the keys are matched
            // below by plainly lower-casing each whole key. The expectation therefore does not
            // share the matching code under test.
            const QString lowered =
                wildCard ? dictionary::WildCardPattern(term) : dictionary::ExactTerm(term);
            QStringList expected;
            for (const QString& key : keys) {
                const QString k = key.toLower();
                // The conditional binds weaker than &&, so the test for an empty key belongs to
                // the wildcard branch only. Without it, the empty pattern made from "*" would
                // match an empty key as well.
                if (wildCard ? !k.isEmpty() && k.contains(lowered) : k.startsWith(lowered))
                    expected.append(key);
            }
            m_fixture->txtKey()->setText(term);
            QTest::keyClick(m_fixture->txtKey(), Qt::Key_Return);
            QCOMPARE(m_fixture->listed(), expected);

            std::vector<std::string> argv = {ZORVIK_DICT, "search", m_fixture->dictionaryPath().toStdString(),
                                             term.toStdString()};
            if (wildCard)
                argv.push_back("--wildcard");
            testsupport::ProcessOptions options;
            options.setEnv.emplace_back("ZORVIK_CONFIG", ini.toStdString());
            // Removed so that a password set in the environment of the test run cannot take part.
            options.unsetEnv.push_back("ZORVIK_DB_PASSWORD");
            const testsupport::ProcessResult tool = testsupport::run(argv, options);
            // The tool reports a search without a match through exit status 1.
            QCOMPARE(tool.status, expected.isEmpty() ? 1 : 0);
            QStringList printed = QString::fromStdString(tool.out).split(u'\n');
            // Splitting "a\nb\n" gives "a", "b" and an empty string after the last line end. Empty
            // output gives a single empty string, so one element can be removed in either case.
            printed.removeLast(); // after the last line's end
            QCOMPARE(printed, expected);
        }
    }
}

void LookupTest::aKeyThatCannotBeReadEndsTheListWhereANullKeyDoesNot()
{
    // Keys in a memo column: the third row's is long enough to live on a page of its own, which
    // then stops being a data page. A null key is passed over; the unreadable one ends the walk,
    // as damage does, and the rows after it are not listed as if it were a null.
    const std::string path = QFile::encodeName(m_fixture->dictionaryPath()).toStdString();
    // The row order carries the test: the null key first, then a readable one, the long one, and a
    // readable one behind it that must not be listed.
    const jet::TableSpec astro{"astro",
                               {{"Key", jet::ColumnType::Memo},
                                {"Link", jet::ColumnType::Text, 255},
                                {"Names", jet::ColumnType::Text, 255}},
                               {{std::nullopt, "u:null", "astro"},
                                {"Aries", "u:aries", "astro"},
                                {std::string(3000, 'K'), "u:long", "astro"},
                                {"Taurus", "u:taurus", "astro"}}};
    QVERIFY(jet::createDatabase(path, jet::Version::Jet4, testing::kDictionaryPassword.toStdString(), {astro})
                .ok());
    QFile file(m_fixture->dictionaryPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Walks the file in steps of the 4096-byte Jet 4 page, beginning after the first page. A page
    // is changed when its first byte is 1 and the four bytes from offset 4 read LVAL; only that
    // first byte is overwritten.
    for (qsizetype page = 4096; page + 4096 <= bytes.size(); page += 4096)
        if (bytes[page] == 0x01 && bytes.mid(page + 4, 4) == "LVAL")
            bytes[page] = 0x00;
    // Reading left the position at the end. Going back makes the write replace the contents in
    // place, with the length unchanged.
    file.seek(0);
    file.write(bytes);
    // Closing writes out what is still buffered, which has to happen before the window opens the
    // file.
    file.close();

    QVERIFY(m_fixture->start());
    // The null key was passed over, since "Aries" behind it is listed, and "Taurus" is missing
    // because the walk ended at the long key.
    QCOMPARE(m_fixture->listed(), QStringList{QStringLiteral("Aries")});
    m_fixture->button("optWildCard")->click();
    m_fixture->txtKey()->setText(QStringLiteral("r"));
    m_fixture->button("cmdSearch")->click();
    // "Taurus" contains an "r" too, so its absence shows that a search stops at the unreadable key
    // just as the first filling does.
    QCOMPARE(m_fixture->listed(), QStringList{QStringLiteral("Aries")});
}

ZORVIK_MAINWINDOW_TEST_MAIN(LookupTest)
#include "LookupTest.moc"
