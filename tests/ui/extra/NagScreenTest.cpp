/*
 * Checks one window from outside: its layout, texts, focus handling, form checks and the ways it
 * ends the process. Before a test or data row runs, fake services and a known configuration are
 * put in place and a new window is built on them, in that order, since the window's texts depend
 * on both when it is constructed. The tests then act through simulated clicks, keys and focus
 * changes. What the window did is read back from the fakes, which record message boxes, opened
 * addresses, lock releases and end codes. Afterwards the window goes first and the fakes last.
 */
#include "config/Configuration.h"
#include "platform/Twips.h"
#include "support/FakeServices.h"
#include "support/TextFit.h"
#include "ui/extra/frmNagScreen2.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using extra::frmNagScreen2;
using platform::MessageBox;

namespace {

// Goes into the configuration in init and into the expected texts of supportMessages_data, so both
// sides change together.
const QString kCommunity = QStringLiteral("forum.test");

// Gives the exact text expected in Label3: two paragraphs joined by a run of 61 blanks instead of
// a line break. The comparison in controls is by character, so the number of blanks matters.
QString label3Text()
{
    // The three escaped bytes are the UTF-8 form of a curly apostrophe, hence fromUtf8. A hex
    // escape takes in as many hex digits as follow it; the "s" after the last one is no hex digit,
    // so the escape ends where it should.
    return QString::fromUtf8("If you have enjoyed this software you will surely be interested in our other "
                             "Velquor Softwares. "
                             "From a single software, we have now grown to become the world\xE2\x80\x99s "
                             "largest resource of "
                             "velquor softwares. Be it astrology, psychic, tarot, numerology or occult, we "
                             "have programs in all "
                             "fields thus giving our users a wide choice depending on their interests.") +
           QString(61, ' ') +
           "All the programs in the Velquor Softwares suite are simple and easy to use. They are not only "
           "fun to "
           "use but also very informative. Try them out today and share your experience with your friends "
           "and "
           "family. ";
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which run around every test
// and every data row, and the slots ending in _data, which supply the rows of the test they are
// named after. Helpers must therefore stay out of the slots section.
class NagScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsTopmostAndFixed();
    void controls_data();
    void controls();
    void exitHasFocusAndTabOrderIsKept();
    void supportMessages_data();
    void supportMessages();
    void everySupportMessageIsReachable();

    void placeholdersClearAndReturn_data();
    void placeholdersClearAndReturn();
    void hiddenMessageKeepsItsLineEnd();
    void blankTypedIntoEmailIsRejected_data();
    void blankTypedIntoEmailIsRejected();
    void pastedBlanksAreLetThrough();
    void check1OpensHomePageAndSpringsBack();
    void goToHomeOpensSoftwareSite();

    void submitChecksInOrder_data();
    void submitChecksInOrder();
    void submitComposesTheRequest();
    void submittedValuesCannotChangeTheQuery();

    void exitEndsTheProcess();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void closeBoxEndsTheProcess();
    void textsShowWhole_data();
    void textsShowWhole();

private:
    // Finds a control by object name and type. A missing one aborts the whole run through qFatal,
    // so callers may use the result without a null check. QVERIFY would not compile here, because
    // it leaves the function with a plain return.
    template <typename T> T* child(const char* name) const
    {
        T* found = m_screen->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void showActive();
    void fillForm(const QStringList& values);

    // Must exist for as long as a window does, so it is created before the window and released
    // after it.
    std::unique_ptr<fakes::FakeServices> m_fakes;
    // The window deletes itself when closed. QPointer then turns null, which lets tests wait for
    // the deletion and lets cleanup delete the pointer whether or not the window still exists.
    QPointer<frmNagScreen2> m_screen;
};

// The order is fakes, configuration, window. A window built earlier would take its seed and its
// configured names from whatever was set before.
void NagScreenTest::init()
{
    m_fakes = std::make_unique<fakes::FakeServices>();
    auto c = config::Configuration::defaults("/nowhere");
    // The addresses differ from one another so that a test can tell from the opened address which
    // setting was used. The host of this one also appears in the caption expected of Check1.
    c.HomeSiteAddress = "https://home.test/";
    c.SoftwareSiteAddress = "https://software.test/";
    c.ReferAFriendAddress = "https://home.test/zorvel-refer-a-friend.php";
    c.ProductPageAddress = "https://home.test/astrology.html";
    c.CommunitySiteName = kCommunity.toStdString();
    config::set(c);
    m_screen = new frmNagScreen2();
}

void NagScreenTest::cleanup()
{
    // Null after the tests that closed the window, and deleting null does nothing. Otherwise the
    // window goes here, before the check for leftover top-level widgets, which would count it.
    delete m_screen;
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
    m_fakes.reset();
}

// Shows the window and waits until it is the active one. QApplication::focusWidget and the focus
// events the window reacts to need an active window, so tests about focus or keys call this first.
void NagScreenTest::showActive()
{
    m_screen->show();
    m_screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_screen));
}

// Looks at a window that was built but not shown, so flags, size, position and palette must all be
// set by the constructor.
void NagScreenTest::windowIsTopmostAndFixed()
{
    QCOMPARE(m_screen->windowTitle(), QString("Zorvik Astrology Dictionary v1.80"));
    QVERIFY(m_screen->isWindow());
    QVERIFY(m_screen->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(m_screen->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(m_screen->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // At 1440 twips to the inch and 96 dots to the inch, 11115 by 4725 twips come to 741 by 315
    // pixels.
    QCOMPARE(m_screen->size(), platform::twipsSize(11115, 4725));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    QCOMPARE(m_screen->minimumSize(), m_screen->maximumSize());
    QCOMPARE(m_screen->palette().color(QPalette::Window), QColor(Qt::white));
    // exitEndsTheProcess and closeBoxEndsTheProcess rely on this attribute when they wait for
    // m_screen to become null.
    QVERIFY(m_screen->testAttribute(Qt::WA_DeleteOnClose));
    const QRect screen = m_screen->screen()->availableGeometry();
    // Only the horizontal centre is checked. One pixel of difference is allowed because
    // QRect::center rounds to whole pixels when a width is even.
    QVERIFY(qAbs(m_screen->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(!child<QLabel>("Picture1")->pixmap().isNull());
    QCOMPARE(child<QCheckBox>("Check1")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(child<QLabel>("lblGoToHome")->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!child<QCheckBox>("Check1")->isChecked());
    QCOMPARE(child<QPlainTextEdit>("txtMessage")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// One row per control. Places are given in twips and converted by twipsRect; positions are
// relative to the parent widget, so those of controls in a frame count from the frame's corner.
void NagScreenTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // inside the window, or inside its frame
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points"); // 0: not checked
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour"); // invalid: the default

    using platform::twipsRect;
    const QColor none;
    // At 96 dots to the inch 15 twips make a pixel, so this place is 24, 8 with a size of 36 by 36
    // pixels. The picture label has no text, hence the empty string.
    QTest::newRow("Picture1") << "Picture1" << twipsRect(360, 120, 540, 540) << "" << 0.0 << false << none;
    QTest::newRow("Label1") << "Label1" << twipsRect(1080, 240, 4740, 435)
                            << "Zorvik Astrology Dictionary v1.80" << 18.0 << false << none;
    QTest::newRow("Check1") << "Check1" << twipsRect(30, 2040, 7185, 555)
                            << "Click Here To Visit home.test Now" << 14.25 << false << QColor(0, 0, 192);
    // The ampersand marks the shortcut letter. QAbstractButton::text returns it as part of the
    // caption, so it belongs in the expected text.
    QTest::newRow("cmdClose") << "cmdClose" << twipsRect(6000, 2760, 1245, 375) << "E&xit" << 0.0 << false
                              << none;
    QTest::newRow("Frame2") << "Frame2" << twipsRect(120, 3240, 7065, 1455) << "Refer A Friend" << 9.75
                            << true << QColor(Qt::white);
    QTest::newRow("txtName") << "txtName" << twipsRect(85, 360, 3375, 285) << "Your Name" << 8.25 << false
                             << none;
    QTest::newRow("txtEmail") << "txtEmail" << twipsRect(3600, 360, 3375, 285) << "Your Email Address" << 8.25
                              << false << none;
    QTest::newRow("txtFriendName") << "txtFriendName" << twipsRect(85, 720, 3375, 285) << "Friend's Name"
                                   << 8.25 << false << none;
    QTest::newRow("txtFriendEmail") << "txtFriendEmail" << twipsRect(3600, 720, 3375, 285)
                                    << "Friend's Email Address" << 8.25 << false << none;
    QTest::newRow("cmdSubmit") << "cmdSubmit" << twipsRect(1920, 1080, 3375, 285) << "Refer A Friend &Now"
                               << 8.25 << true << none;
    // 3600 twips down is far beyond the 1455 twips of Frame2's height, so the box is out of sight
    // although it is not hidden in Qt's sense. Its text ends in a line end, which
    // hiddenMessageKeepsItsLineEnd and submitComposesTheRequest depend on.
    QTest::newRow("txtMessage") << "txtMessage" << twipsRect(4800, 3600, 1815, 495) << "Your Message\n"
                                << 8.25 << false << none;
    QTest::newRow("Frame6") << "Frame6" << twipsRect(7320, 120, 3735, 4575) << "Download Velquor Softwares"
                            << 9.75 << true << QColor(Qt::white);
    QTest::newRow("Label3") << "Label3" << twipsRect(120, 360, 3495, 3855) << label3Text() << 9.0 << false
                            << QColor(Qt::white);
    // 4250 twips is 283.33 pixels at 96 dots to the inch, so the expected top edge depends on the
    // rounding in twipsRect. The other places here divide evenly by 15 except the left edge of 85.
    QTest::newRow("lblGoToHome") << "lblGoToHome" << twipsRect(75, 4250, 3585, 210)
                                 << "Click Here To Visit Velquor Softwares" << 9.0 << true
                                 << QColor(255, 255, 0);
}

void NagScreenTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    // Looked up as a plain QWidget because the type varies from row to row. A missing control
    // fails its own row, where child would end the run.
    QWidget* control = m_screen->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), place.topLeft());
    QCOMPARE(control->height(), place.height());
    if (qobject_cast<QLabel*>(control) && !static_cast<QLabel*>(control)->wordWrap())
        QVERIFY(control->width() >= place.width()); // one-line labels may widen for a wider font
    else
        QCOMPARE(control->width(), place.width());

    // Each widget class keeps its text under a different getter, so the type decides which is
    // read. A widget of none of these types leaves the string null, which QString compares as
    // equal to an empty text.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        shown = box->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        shown = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        shown = plain->toPlainText();
    QCOMPARE(shown, text);

    // A size of 0 skips the weight as well, so the bold column counts only in rows that give a
    // size.
    if (points > 0) {
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().bold(), bold);
    }
    // WindowText is the palette role in which labels, check boxes and group box titles draw their
    // text.
    if (colour.isValid())
        QCOMPARE(control->palette().color(QPalette::WindowText), colour);
    if (name.startsWith("Frame"))
        QCOMPARE(control->palette().color(QPalette::Window), QColor(0, 0, 128));
    if (name == "lblGoToHome")
        QVERIFY(control->font().underline());
}

void NagScreenTest::exitHasFocusAndTabOrderIsKept()
{
    showActive();
    // Focus may arrive only after further events, so the check is repeated until it holds or times
    // out. The walk below must start from Exit for the expected order to fit.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("cmdClose"));
    // Starts with the control after Exit and ends with Exit itself, so eight Tab presses must
    // close the circle without meeting any other control. txtMessage is part of it although it
    // lies out of sight.
    const QStringList expected = {"txtName",       "cmdSubmit",  "txtEmail", "txtFriendEmail",
                                  "txtFriendName", "txtMessage", "Check1",   "cmdClose"};
    QStringList order;
    for (int i = 0; i < expected.size(); ++i) {
        // The key goes to whichever control has the focus now. A plain text edit by default
        // inserts a tab character, so getting from txtMessage to Check1 also shows that Tab moves
        // on from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, expected);
}

// The expected wording is written out in full instead of being taken from the window, with the
// community name in the places where the configured one must appear.
void NagScreenTest::supportMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    const QString s = kCommunity;
    QTest::newRow("0")
        << 0
        << "Velquor Softwares, such as this can be created and maintained only with your support. The "
           "best way to support Velquor is to visit " +
               s + " regularly and take part in the discussions and other activities on the board.";
    QTest::newRow("1")
        << 1
        << "Visit " + s + " regularly. Support " + s +
               " by taking part in the discussions and other activities. These softwares cannot be "
               "supported and maintained, without you regularly visiting " +
               s;
    QTest::newRow("2") << 2
                       << s + " is a FREE online discussion forum for all things mystic. To help " + s +
                              " develop and maintain this software visit Velquor regularly.";
    QTest::newRow("3")
        << 3
        << s + " needs your help. All you need to do is visit " + s +
               " regularly and take part in the various discussions and activites to help us maintain "
               "and develop more Velquor Softwares.";
}

void NagScreenTest::supportMessages()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    // Called without a window: the community name comes from the configuration that init set, not
    // from an argument.
    QCOMPARE(frmNagScreen2::supportMessage(number), text);
}

// Tries 200 seeds and requires that each gives a number from 0 to 3 and that all four turn up. How
// evenly they are spread is not checked. textsShowWhole relies on this when it searches for a
// seed.
void NagScreenTest::everySupportMessageIsReachable()
{
    QSet<int> seen;
    for (quint32 seed = 0; seed < 200; ++seed) {
        const int n = frmNagScreen2::supportMessageNumber(seed);
        QVERIFY(n >= 0 && n <= 3);
        seen.insert(n);
    }
    // The parentheses keep the preprocessor from reading the commas in the braces as further macro
    // arguments.
    QCOMPARE(seen, (QSet<int>{0, 1, 2, 3}));

    // The window shows the message of the clock's seed.
    for (quint32 seed : {7u, 8u, 9u}) {
        // Must be set before the window is built, since the message is chosen by the clock's seed
        // at construction.
        m_fakes->clock->seedValue = seed;
        // A second window beside m_screen. The unique_ptr destroys it at the end of each pass, so
        // cleanup finds no widget left over.
        std::unique_ptr<frmNagScreen2> screen(new frmNagScreen2());
        QCOMPARE(screen->findChild<QLabel*>("Label2")->text(),
                 frmNagScreen2::supportMessage(frmNagScreen2::supportMessageNumber(seed)));
    }
}

void NagScreenTest::placeholdersClearAndReturn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("txtName") << "txtName"
                             << "Your Name";
    QTest::newRow("txtEmail") << "txtEmail"
                              << "Your Email Address";
    QTest::newRow("txtFriendName") << "txtFriendName"
                                   << "Friend's Name";
    QTest::newRow("txtFriendEmail") << "txtFriendEmail"
                                    << "Friend's Email Address";
}

// Drives one field through entering and leaving with three kinds of content: the placeholder,
// blanks only and a real value. The focus is moved to Exit each time, since the field changes its
// text on gaining and losing focus.
void NagScreenTest::placeholdersClearAndReturn()
{
    QFETCH(QString, name);
    QFETCH(QString, placeholder);
    showActive();
    auto* field = m_screen->findChild<QLineEdit*>(name);
    auto* elsewhere = child<QWidget>("cmdClose");

    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), QString(""));
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(field->text(), placeholder);

    // The placeholder with blanks around it still counts; blanks alone bring it back.
    field->setText("  " + placeholder + " ");
    // Done with the mouse as reason this time, so clearing is seen to work for a click as well as
    // for Tab.
    field->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(field->text(), QString(""));
    field->setText("   ");
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(field->text(), placeholder);

    // Anything else stays as it is, both ways.
    field->setText("ann@a.test");
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), QString("ann@a.test"));
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    QCOMPARE(field->text(), QString("ann@a.test"));
}

// Shows that txtMessage compares its text with a placeholder that has no line end. The initial
// text has one, so it survives getting the focus; once it is replaced by the bare placeholder, the
// box behaves like the other fields.
void NagScreenTest::hiddenMessageKeepsItsLineEnd()
{
    showActive();
    auto* message = child<QPlainTextEdit>("txtMessage");
    auto* elsewhere = child<QWidget>("cmdClose");
    // "Your Message" followed by a line end is not the placeholder: focus leaves it.
    message->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(message->hasFocus());
    QCOMPARE(message->toPlainText(), QString("Your Message\n"));

    // Set while the box has the focus, so nothing happens until it is left and entered again. The
    // text that returns at the end is the bare placeholder, without the line end the box started
    // with.
    message->setPlainText("Your Message");
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    message->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(message->toPlainText(), QString(""));
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(message->toPlainText(), QString("Your Message"));
}

// The two name fields are the counterexample: a blank is an ordinary character there.
void NagScreenTest::blankTypedIntoEmailIsRejected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rejects");
    QTest::newRow("txtEmail") << "txtEmail" << true;
    QTest::newRow("txtFriendEmail") << "txtFriendEmail" << true;
    QTest::newRow("txtName") << "txtName" << false;
    QTest::newRow("txtFriendName") << "txtFriendName" << false;
}

void NagScreenTest::blankTypedIntoEmailIsRejected()
{
    QFETCH(QString, name);
    QFETCH(bool, rejects);
    showActive();
    auto* field = m_screen->findChild<QLineEdit*>(name);
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    // Getting the focus has already cleared the placeholder, so the typed letters are all the
    // field holds.
    QTest::keyClicks(field, "a b");

    if (!rejects) {
        QCOMPARE(field->text(), QString("a b"));
        QVERIFY(m_fakes->messageBox->shown.isEmpty());
        return;
    }
    // Only the blank is dropped. The "b" typed after the message still arrives, which gives "ab"
    // from "a b".
    QCOMPARE(field->text(), QString("ab"));
    QCOMPARE(m_fakes->messageBox->texts(), QStringList{"Email Address Cannot Contain Space"});
    QCOMPARE(m_fakes->messageBox->shown.first().icon, MessageBox::Icon::Critical);
    QCOMPARE(m_fakes->messageBox->shown.first().parent, m_screen.data());
    // The message must not cost the field its focus, or the user could not go on typing.
    QVERIFY(field->hasFocus());
}

// The check for blanks works on typed keys, not on the resulting text, so a pasted address keeps
// its blank and no message appears.
void NagScreenTest::pastedBlanksAreLetThrough()
{
    showActive();
    auto* field = child<QLineEdit>("txtEmail");
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QApplication::clipboard()->setText("a b@c.test");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QString("a b@c.test"));
    QVERIFY(m_fakes->messageBox->shown.isEmpty());
}

void NagScreenTest::check1OpensHomePageAndSpringsBack()
{
    showActive();
    auto* check = child<QCheckBox>("Check1");
    // A check box reacts only to clicks on its indicator or caption, and this one is far wider
    // than it needs to be. A point near the left edge hits it whatever the width of the caption's
    // font.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(10, check->height() / 2));
    QVERIFY(!check->isChecked());
    // Exactly one address: unticking itself again must not count as a second click.
    QCOMPARE(m_fakes->addressOpener->addresses, QStringList{"https://home.test/"});
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(!check->isChecked());
    QCOMPARE(m_fakes->addressOpener->addresses, (QStringList{"https://home.test/", "https://home.test/"}));
}

void NagScreenTest::goToHomeOpensSoftwareSite()
{
    showActive();
    // The target is a label, not a button, so the window has to handle the click itself. It stays
    // open afterwards.
    QTest::mouseClick(child<QWidget>("lblGoToHome"), Qt::LeftButton);
    QCOMPARE(m_fakes->addressOpener->addresses, QStringList{"https://software.test/"});
    QVERIFY(m_screen->isVisible());
}

// Needs at least four values. The texts are set directly, without focus or key events, so blanks
// can get into the address fields and placeholders are neither cleared nor restored. With four
// values the message keeps its initial text.
void NagScreenTest::fillForm(const QStringList& values)
{
    // Name, email, friend's name, friend's email; a fifth value replaces the hidden message.
    child<QLineEdit>("txtName")->setText(values[0]);
    child<QLineEdit>("txtEmail")->setText(values[1]);
    child<QLineEdit>("txtFriendName")->setText(values[2]);
    child<QLineEdit>("txtFriendEmail")->setText(values[3]);
    if (values.size() > 4)
        child<QPlainTextEdit>("txtMessage")->setPlainText(values[4]);
}

// Rows that break several rules at once fix the order of the checks: the addresses are compared
// with each other, then their form is checked, then the names.
void NagScreenTest::submitChecksInOrder_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message"); // "" when the request goes out

    const QString proper = "Please Enter Proper Email Address";
    // The two placeholders differ, so the comparison lets them pass, and having no "@" they fail
    // the second check. The names at their placeholders are not reported.
    QTest::newRow("untouched form") << QStringList{"Your Name", "Your Email Address", "Friend's Name",
                                                   "Friend's Email Address"}
                                    << proper;
    QTest::newRow("same address first of all")
        << QStringList{"Your Name", "a@b.test", "Friend's Name", " a@b.test "}
        << "Please Enter Distinct Email Addresses";
    QTest::newRow("addresses differing in case are distinct")
        << QStringList{"Ann", "a@b.test", "Bob", "A@b.test"} << "";
    QTest::newRow("@ without .") << QStringList{"Ann", "a@b", "Bob", "c@d.test"} << proper;
    QTest::newRow("friend's . without @") << QStringList{"Ann", "a@b.test", "Bob", "c.d"} << proper;
    // Only the presence of both characters counts, not their place or order, so ".a@b" and "@c."
    // go through.
    QTest::newRow("both anywhere") << QStringList{"Ann", ".a@b", "Bob", "@c."} << "";
    QTest::newRow("name at placeholder")
        << QStringList{"Your Name", "a@b.test", "Bob", "c@d.test"} << "Please Enter Your Name";
    QTest::newRow("friend's name at placeholder")
        << QStringList{"Ann", "a@b.test", "Friend's Name", "c@d.test"} << "Please Enter Your Friend's Name";
    // Two blanks count as empty once they are trimmed, and then the message check stops the
    // request.
    QTest::newRow("message emptied") << QStringList{"Ann", "a@b.test", "Bob", "c@d.test", "  "}
                                     << "Please Enter Your Message";
}

void NagScreenTest::submitChecksInOrder()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    fillForm(values);
    QTest::mouseClick(child<QWidget>("cmdSubmit"), Qt::LeftButton);
    // No box and exactly one opened address mean that the form went out. In the other rows a
    // single box and no address show that the first failed check ends the submission.
    if (message.isEmpty()) {
        QVERIFY(m_fakes->messageBox->shown.isEmpty());
        QCOMPARE(m_fakes->addressOpener->addresses.size(), 1);
        return;
    }
    QCOMPARE(m_fakes->messageBox->texts(), QStringList{message});
    QCOMPARE(m_fakes->messageBox->shown.first().icon, MessageBox::Icon::Critical);
    QCOMPARE(m_fakes->messageBox->shown.first().parent, m_screen.data()); // above the topmost screen
    QVERIFY(m_fakes->addressOpener->addresses.isEmpty());
}

void NagScreenTest::submitComposesTheRequest()
{
    // The hidden message left as it is goes out as "Your Message" with its CR LF; blanks around
    // the other values are removed.
    fillForm({"  Ann Lee ", "ann@a.test ", "Bob", " bob@b.test"});
    QTest::mouseClick(child<QWidget>("cmdSubmit"), Qt::LeftButton);
    // Values are percent-encoded: a blank becomes %20, "@" becomes %40 and the line end %0D%0A.
    // The last parameter is the configured product page, encoded whole because its colon and
    // slashes are part of a value here.
    QCOMPARE(m_fakes->addressOpener->addresses,
             QStringList{"https://home.test/zorvel-refer-a-friend.php?taf1=Ann%20Lee&taf2=ann%40a.test"
                         "&taf3=Your%20Message%0D%0A&taf4=Bob&taf5=bob%40b.test"
                         "&taf6=https%3A%2F%2Fhome.test%2Fastrology.html"});
    // The fields are left as they are.
    QCOMPARE(child<QLineEdit>("txtName")->text(), QString("  Ann Lee "));
}

void NagScreenTest::submittedValuesCannotChangeTheQuery()
{
    // Unencoded, the "&" in the first name would start a second taf5, and the "#" in the friend's
    // name would begin a fragment and cut off the rest of the query.
    fillForm({"Ann&taf5=evil@x.test", "ann@a.test", "Bob#x", "bob@b.test"});
    QTest::mouseClick(child<QWidget>("cmdSubmit"), Qt::LeftButton);
    QCOMPARE(m_fakes->addressOpener->addresses.size(), 1);
    const QUrlQuery query{QUrl(m_fakes->addressOpener->addresses.first())};
    // Asks for all values under the name, so an added second taf5 would show up here, where a
    // lookup of one value could miss it.
    QCOMPARE(query.allQueryItemValues("taf5", QUrl::FullyDecoded), QStringList{"bob@b.test"});
    QCOMPARE(query.queryItemValue("taf1", QUrl::FullyDecoded), QString("Ann&taf5=evil@x.test"));
    QCOMPARE(query.queryItemValue("taf4", QUrl::FullyDecoded), QString("Bob#x"));
    QCOMPARE(query.queryItems().size(), 6);
}

void NagScreenTest::exitEndsTheProcess()
{
    showActive();
    QTest::mouseClick(child<QWidget>("cmdClose"), Qt::LeftButton);
    // Exit closes the screen, whose unload handler calls CloseAllAndEnd once more: one end.
    QCOMPARE(m_fakes->endCodes, QList<int>{0});
    // The lock is released once even though closing leads through the ending code twice.
    QCOMPARE(m_fakes->instanceLock->releases, 1);
    // A window with WA_DeleteOnClose is deleted through the event loop, so the pointer turns null
    // only after events have been handled.
    QTRY_VERIFY(m_screen.isNull()); // closed and deleted
}

// The results are entries of the log shared by the fakes: "end:" with the exit code, or "box:"
// with the message's text. The untouched form makes Refer A Friend Now answer with a box, which
// proves the press without opening an address.
void NagScreenTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    // Qt's push button answers Space in any case, but Return and Enter only when it is a default
    // or auto-default button, so these keys need rows of their own.
    QTest::newRow("Return on Exit") << "cmdClose" << int(Qt::Key_Return) << "end:0";
    QTest::newRow("keypad Enter on Exit") << "cmdClose" << int(Qt::Key_Enter) << "end:0";
    QTest::newRow("Return on Refer A Friend Now")
        << "cmdSubmit" << int(Qt::Key_Return) << "box:Please Enter Proper Email Address";
    QTest::newRow("Space on Refer A Friend Now")
        << "cmdSubmit" << int(Qt::Key_Space) << "box:Please Enter Proper Email Address";
}

void NagScreenTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, result);
    showActive();
    auto* pressed = child<QPushButton>(qPrintable(button));
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);
    QTest::keyClick(pressed, Qt::Key(key));
    // An empty log gives a null string instead of a call to last on an empty list, so the check
    // can simply be tried again until an entry arrives.
    QTRY_COMPARE(m_fakes->log->isEmpty() ? QString() : m_fakes->log->last(), result);
}

void NagScreenTest::closeBoxEndsTheProcess()
{
    showActive();
    m_screen->close();
    QCOMPARE(m_fakes->endCodes, QList<int>{0});
    // Only the last two entries are compared: the instance lock has to be released before the
    // process ends.
    QCOMPARE(m_fakes->log->mid(m_fakes->log->size() - 2), (QStringList{"release", "end:0"}));
    QTRY_VERIFY(m_screen.isNull());
}

void NagScreenTest::textsShowWhole_data()
{
    QTest::addColumn<int>("message");
    for (int n = 0; n < 4; ++n)
        QTest::addRow("support message %d", n) << n;
}

// Shows each support message with a longer community name and checks that no text is cut off and
// no controls overlap. The name has 18 characters against the 10 of kCommunity, and message 1
// holds it three times, so it grows by 24.
void NagScreenTest::textsShowWhole()
{
    QFETCH(int, message);
    // The community name the shipped configuration gives, in every support message.
    auto c = config::current();
    c.CommunitySiteName = "www.zorvik.example";
    config::set(c);
    // Searches upwards for the first seed that gives the wanted message. The loop ends because
    // everySupportMessageIsReachable finds all four among the first 200 seeds.
    quint32 seed = 0;
    while (frmNagScreen2::supportMessageNumber(seed) != message)
        ++seed;
    m_fakes->clock->seedValue = seed;
    // The window built by init already has its texts, so the new name and seed need a new window.
    // The old one must go first, since the pointer is about to be overwritten.
    delete m_screen;
    m_screen = new frmNagScreen2();
    showActive();
    const QStringList clipped = fakes::clippedTexts(m_screen);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    // The message box lies beyond the frame's visible part, as designed.
    const QStringList overlapping = fakes::overlappingControls(m_screen);
    QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join(QLatin1Char('\n'))));
}

// Supplies a main function with a QApplication. The class is declared in a source file, so its
// meta-object code has to be included after it.
QTEST_MAIN(NagScreenTest)
#include "NagScreenTest.moc"
