#include "DictionaryFile.h"
#include "MainWindowFixture.h"
#include "support/TextFit.h"
#include "ui/main/MDI.h"
#include "ui/main/frmPB.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using mainwindow::frmPB;
using mainwindow::MDI;
using testing::Entry;
using testing::MainWindowFixture;

namespace {

const QString kNothing = QStringLiteral("There is nothing to Update");
const QString kWrongFile = QStringLiteral("This is the wrong file! Lookup online help");
const QString kUpdated =
    QStringLiteral("Astrology Dictionary Successfully Updated\rPlease restart dictionary ");

Entry row(const char* key, const char* link, const char* names = "astro")
{
    return {QString::fromLatin1(key), QString::fromLatin1(link), QString::fromLatin1(names)};
}

const QList<Entry> kLocal = {row("Aries", "/Aries"), row("Mars", "/Mars")};

// Answers the progress window each time it comes up modally: records what it showed, then runs
// its timer's ticks until it closes (or, with stopAfter, closes it by its close box).
class ProgressDriver : public QObject {
public:
    explicit ProgressDriver(fakes::RecordingMessageBox& box) : m_box(box)
    {
        connect(&m_poll, &QTimer::timeout, this, &ProgressDriver::poll);
        m_poll.start(0);
    }

    int stopAfter = -1; // ticks before the close box is used; -1 lets the window run out
    int shown = 0;
    QList<int> ticksBeforeClosing;
    QList<int> messagesBefore;
    bool startedEmpty = true;
    bool timerAsLoaded = true;
    bool buttonHidden = true;

private:
    void poll()
    {
        auto* pb = qobject_cast<frmPB*>(QApplication::activeModalWidget());
        if (!pb || pb == m_last)
            return;
        m_last = pb;
        ++shown;
        messagesBefore.append(static_cast<int>(m_box.shown.size()));
        startedEmpty &= pb->tickCount() == 0 && pb->PB()->value() == 0 && pb->PB()->maximum() == 50;
        timerAsLoaded &= pb->Timer1()->isActive() && pb->Timer1()->interval() == 100;
        buttonHidden &= !pb->findChild<QPushButton*>(QStringLiteral("cmdPB"))->isVisible();
        int ticks = 0;
        while (pb->isVisible() && ticks < 100) {
            if (ticks == stopAfter) {
                pb->close();
                break;
            }
            pb->Timer1_Timer();
            ++ticks;
        }
        ticksBeforeClosing.append(ticks);
    }

    fakes::RecordingMessageBox& m_box;
    QTimer m_poll;
    QPointer<frmPB> m_last;
};

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cancelledDialogChangesNothing();
    void nothingToUpdate_data();
    void nothingToUpdate();
    void addsNewLinksThenTheEmptiedBoxListsThem();
    void nothingNewStillShowsTheProgress();
    void wrongFileStopsAfterTheRowsBeforeIt();
    void rowsTheDictionaryCannotHoldAreCounted_data();
    void rowsTheDictionaryCannotHoldAreCounted();
    void missingDictionaryIsReportedNotSuccess();
    void aDictionaryAnotherProgramUpdatesIsAFailedUpdate();
    void aFifoAsTheDictionaryNeitherHangsNorIsUpdated();
    void progressWindowCountsFiftyTicksThenCloses();
    void closeBoxEndsTheWaitAndTheNextStartsEmpty();
    void progressWindowClosesByItself();

private:
    MDI* start(const QList<Entry>& local = kLocal);
    QString updateFile(const QList<Entry>& rows, const QString& password = testing::kDictionaryPassword);
    void update(const QString& file);
    QStringList keysAfterEmptyingTheBox();

    std::unique_ptr<MainWindowFixture> m_fixture;
    int m_files = 0;
};

void UpdateTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void UpdateTest::cleanup()
{
    m_fixture.reset();
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
}

MDI* UpdateTest::start(const QList<Entry>& local)
{
    const QString made = testing::makeDictionaryFile(m_fixture->dictionaryPath(), local);
    if (!made.isEmpty())
        qWarning("%s", qPrintable(made));
    return m_fixture->start();
}

QString UpdateTest::updateFile(const QList<Entry>& rows, const QString& password)
{
    const QString path = m_fixture->folder() + QStringLiteral("/update%1.mdb").arg(++m_files);
    const QString made = testing::makeDictionaryFile(path, rows, password);
    if (!made.isEmpty())
        qWarning("%s", qPrintable(made));
    return path;
}

void UpdateTest::update(const QString& file)
{
    m_fixture->services.fileChooser->nextFileNames.enqueue(file);
    m_fixture->mdi()->findChild<QAction*>(QStringLiteral("mnuUpdate"))->trigger();
}

QStringList UpdateTest::keysAfterEmptyingTheBox()
{
    m_fixture->txtKey()->setText(QStringLiteral("x"));
    m_fixture->txtKey()->clear();
    return m_fixture->listed();
}

void UpdateTest::cancelledDialogChangesNothing()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(QString());
    QCOMPARE(m_fixture->services.fileChooser->calls, 1);
    QVERIFY(m_fixture->services.messageBox->shown.isEmpty());
    QCOMPARE(driver.shown, 0);
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars"}));
}

void UpdateTest::nothingToUpdate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("an empty astro table") << "empty";
    QTest::newRow("not a database") << "text";
    QTest::newRow("another password") << "password";
    QTest::newRow("a file that is gone") << "gone";
    QTest::newRow("a FIFO nobody writes") << "fifo";
}

void UpdateTest::nothingToUpdate()
{
    QFETCH(QString, kind);
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    QString file;
    if (kind == QStringLiteral("empty")) {
        file = updateFile({});
    } else if (kind == QStringLiteral("password")) {
        file = updateFile({row("Moon", "/Moon")}, QStringLiteral("another"));
    } else {
        file = m_fixture->folder() + QStringLiteral("/update.mdb");
        if (kind == QStringLiteral("text")) {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("Key,Link,Names\r\nMoon,/Moon,astro\r\n");
        } else if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
    }
    m_fixture->lstKeys()->setFocus();
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(file);

    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList{kNothing});
    QCOMPARE(driver.shown, 0);
    QCOMPARE(m_fixture->mdi()->focusWidget(), m_fixture->txtKey());
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars"}));
}

void UpdateTest::addsNewLinksThenTheEmptiedBoxListsThem()
{
    MDI* mdi = start();
    QVERIFY(QTest::qWaitForWindowActive(mdi));
    const QString file = updateFile({
        row("Mars", "/Mars"),          // present: skipped
        row("Moon", "/Moon"),          // new
        row("Luna", "/Moon"),          // the same link again: the first row's key stays
        row("Aries", "/Aries-degree"), // a known key under a new link: added, listed twice
    });
    m_fixture->lstKeys()->setFocus();
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(file);

    QCOMPARE(driver.shown, 1);
    QCOMPARE(driver.messagesBefore, QList<int>{0});
    QCOMPARE(driver.ticksBeforeClosing, QList<int>{51});
    QVERIFY(driver.startedEmpty);
    QVERIFY(driver.timerAsLoaded);
    QVERIFY(driver.buttonHidden);
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList{kUpdated});
    QCOMPARE(m_fixture->services.messageBox->shown[0].icon, platform::MessageBox::Icon::Information);
    QCOMPARE(m_fixture->mdi()->focusWidget(), m_fixture->txtKey());
    // Repainted, not reloaded: the list shows the new keys once it is filled again.
    QCOMPARE(m_fixture->listed(), QStringList({"Aries", "Mars"}));
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars", "Moon", "Aries"}));

    // Updating again from the same file finds every link present, and the bar runs again.
    update(file);
    QCOMPARE(driver.shown, 2);
    QVERIFY(driver.startedEmpty);
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars", "Moon", "Aries"}));
}

void UpdateTest::nothingNewStillShowsTheProgress()
{
    MDI* mdi = start({});
    QVERIFY(mdi);
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(updateFile(kLocal)); // an empty local table takes every row
    update(updateFile(kLocal));
    QCOMPARE(driver.shown, 2);
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList({kUpdated, kUpdated}));
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars"}));
}

void UpdateTest::wrongFileStopsAfterTheRowsBeforeIt()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(updateFile(
        {row("Sun", "/Sun"), row("Moon", "/Moon"), row("Venus", "/Venus", "Astro"), row("Pluto", "/Pluto")}));
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList{kWrongFile});
    QCOMPARE(driver.shown, 0);
    QCOMPARE(mdi->focusWidget(), m_fixture->txtKey());
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars", "Sun", "Moon"}));
}

void UpdateTest::rowsTheDictionaryCannotHoldAreCounted_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("secondLine"); // the start of the line after the success message
    QTest::addColumn<QStringList>("added");
    QTest::newRow("every row fits") << QStringList{"Moon", "Sun"} << QString() << QStringList{"Moon", "Sun"};
    QTest::newRow("one Cyrillic key")
        << QStringList{"Moon", "Луна"} << "1 row of the update could not be added: " << QStringList{"Moon"};
    QTest::newRow("two keys of other scripts")
        << QStringList{"☉", "Sun", "Луна"}
        << "2 rows of the update could not be added; the first: " << QStringList{"Sun"};
}

void UpdateTest::rowsTheDictionaryCannotHoldAreCounted()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, secondLine);
    QFETCH(QStringList, added);
    // A Jet 3 dictionary holds Windows-1252 text only.
    QCOMPARE(testing::makeJet3DictionaryFile(m_fixture->dictionaryPath(), kLocal), QString());
    QVERIFY(m_fixture->start());
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(updateFile(testing::entriesFor(keys)));

    QCOMPARE(driver.shown, 1);
    const QStringList texts = m_fixture->services.messageBox->texts();
    QCOMPARE(texts.size(), 1);
    if (secondLine.isEmpty()) {
        QCOMPARE(texts[0], kUpdated);
    } else {
        QVERIFY2(texts[0].startsWith(kUpdated + QLatin1Char('\r') + secondLine), qPrintable(texts[0]));
        QVERIFY2(texts[0].size() > kUpdated.size() + 1 + secondLine.size(), "no reason given");
        QVERIFY(!texts[0].mid(kUpdated.size() + 1).contains(QLatin1Char('\r')));
    }
    QCOMPARE(keysAfterEmptyingTheBox(), QStringList({"Aries", "Mars"}) + added);
}

void UpdateTest::missingDictionaryIsReportedNotSuccess()
{
    MDI* mdi = m_fixture->startWithoutDictionary();
    QVERIFY(mdi);
    m_fixture->services.messageBox->shown.clear(); // the dictionary could not be opened
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(updateFile({row("Moon", "/Moon")}));
    QCOMPARE(driver.shown, 0);
    const auto& shown = m_fixture->services.messageBox->shown;
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.startsWith(QStringLiteral("The Astrology Dictionary could not be updated\r")));
    QCOMPARE(shown[0].icon, platform::MessageBox::Icon::Critical);
    QVERIFY(!QFile::exists(m_fixture->dictionaryPath()));
}

void UpdateTest::aDictionaryAnotherProgramUpdatesIsAFailedUpdate()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    ProgressDriver driver(*m_fixture->services.messageBox);
    // Another writer holds the dictionary's lock for longer than an update waits.
    const QByteArray path = QFile::encodeName(m_fixture->dictionaryPath());
    const int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    QFile before(m_fixture->dictionaryPath());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    update(updateFile({row("Moon", "/Moon")}));
    ::close(held);
    QCOMPARE(driver.shown, 0);
    const auto& shown = m_fixture->services.messageBox->shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("The Astrology Dictionary could not be updated\r") +
                                m_fixture->dictionaryPath() +
                                QStringLiteral(" is being updated by another program"));
    QCOMPARE(shown[0].icon, platform::MessageBox::Icon::Critical);
    QFile after(m_fixture->dictionaryPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
}

void UpdateTest::aFifoAsTheDictionaryNeitherHangsNorIsUpdated()
{
    QCOMPARE(::mkfifo(QFile::encodeName(m_fixture->dictionaryPath()).constData(), 0600), 0);
    MDI* mdi = m_fixture->start();
    QVERIFY(mdi);
    QVERIFY(m_fixture->listed().isEmpty());
    // Said once at start: the dictionary could not be opened.
    QCOMPARE(m_fixture->services.messageBox->shown.size(), 1);
    QVERIFY(m_fixture->services.messageBox->shown[0].text.startsWith(
        QStringLiteral("The Astrology Dictionary could not be opened\r") + m_fixture->dictionaryPath()));
    m_fixture->services.messageBox->shown.clear();
    ProgressDriver driver(*m_fixture->services.messageBox);
    update(updateFile({row("Moon", "/Moon")}));
    QCOMPARE(driver.shown, 0);
    const auto& shown = m_fixture->services.messageBox->shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("The Astrology Dictionary could not be updated\r") +
                                m_fixture->dictionaryPath() +
                                QStringLiteral(": is a FIFO (named pipe), not a regular file"));
}

void UpdateTest::progressWindowCountsFiftyTicksThenCloses()
{
    frmPB pb;
    QCOMPARE(pb.windowTitle(), QStringLiteral("Zorvik Astrology Dictionary v1.80"));
    QCOMPARE(pb.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Please wait while Dictionary is Updating ...."));
    auto* cmdPB = pb.findChild<QPushButton*>(QStringLiteral("cmdPB"));
    QCOMPARE(cmdPB->text(), QStringLiteral("Show Progress"));
    pb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pb));
    QCOMPARE(pb.size(), QSize(395, 87));
    const QStringList clipped = fakes::clippedTexts(&pb);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    QVERIFY(!cmdPB->isVisible());
    QVERIFY(pb.PB()->isVisible());

    pb.Timer1()->stop(); // the test drives the ticks
    cmdPB->click();      // does nothing
    // Only the ticks and the close box end the wait; Escape does not.
    QTest::keyClick(&pb, Qt::Key_Escape);
    QVERIFY(pb.isVisible());
    for (int tick = 1; tick <= 50; ++tick) {
        pb.Timer1_Timer();
        QCOMPARE(pb.PB()->value(), tick);
    }
    QVERIFY(pb.isVisible());
    QCOMPARE(pb.tickCount(), 50);
    pb.Timer1_Timer();
    QVERIFY(!pb.isVisible());
    QCOMPARE(pb.tickCount(), 0);
    QVERIFY(!pb.Timer1()->isActive());
}

void UpdateTest::closeBoxEndsTheWaitAndTheNextStartsEmpty()
{
    MDI* mdi = start();
    QVERIFY(mdi);
    ProgressDriver driver(*m_fixture->services.messageBox);
    driver.stopAfter = 10;
    update(updateFile({row("Moon", "/Moon")}));
    driver.stopAfter = -1;
    update(updateFile({row("Sun", "/Sun")}));
    QCOMPARE(driver.ticksBeforeClosing, QList<int>({10, 51}));
    QVERIFY(driver.startedEmpty);
    QCOMPARE(m_fixture->services.messageBox->texts(), QStringList({kUpdated, kUpdated}));
}

void UpdateTest::progressWindowClosesByItself()
{
    // The one test that lets the real timer run: 51 ticks of 100 ms.
    frmPB pb;
    pb.show();
    QTRY_VERIFY_WITH_TIMEOUT(!pb.isVisible(), 20000);
    QCOMPARE(pb.PB()->maximum(), 50);
    QCOMPARE(pb.tickCount(), 0);
}

ZORVIK_MAINWINDOW_TEST_MAIN(UpdateTest)
#include "UpdateTest.moc"
