#include "startup/modHelp.h"
#include "ui/extra/frmNagScreen2.h"
#include "ui/main/MDI.h"
#include "ui/main/MainWindowFixture.h"

#include <QTest>

using mainwindow::MDI;
using testing::MainWindowFixture;

namespace {

extra::frmNagScreen2* closingScreen()
{
    return testing::findTopLevel<extra::frmNagScreen2>();
}

} // namespace

// The start-up sequence: the second-copy check, the reminder before the main window, and the
// one way the process ends.
class StartProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fixture = std::make_unique<MainWindowFixture>(); }
    void cleanup();

    void secondCopyIsRefused();
    void processEndsOnlyThroughCloseAllAndEnd();
    void reminderIsAnsweredBeforeTheMainWindowOpens();

private:
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void StartProgramTest::cleanup()
{
    m_fixture.reset();
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
}

void StartProgramTest::secondCopyIsRefused()
{
    m_fixture->services.instanceLock->heldElsewhere = true;
    QVERIFY(!m_fixture->start());

    const auto& shown = m_fixture->services.messageBox->shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Application is already running"));
    QCOMPARE(shown[0].icon, platform::MessageBox::Icon::Information);
    QCOMPARE(shown[0].buttons, platform::MessageBox::Buttons::Ok);
    // Ended after OK, with no other window and no reminder.
    QCOMPARE(m_fixture->services.endCodes.size(), 1);
    QCOMPARE(m_fixture->services.settings->writes, 0);
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
}

void StartProgramTest::processEndsOnlyThroughCloseAllAndEnd()
{
    QPointer<MDI> mdi = m_fixture->start();
    QVERIFY(mdi);
    bool quit = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&quit] { quit = true; });
    mdi->close();
    QTRY_VERIFY(mdi.isNull());
    QCoreApplication::processEvents();
    QVERIFY(!quit);
    QVERIFY(m_fixture->services.endCodes.isEmpty());
    QVERIFY(!m_fixture->services.instanceLock->releases);

    // The lock counts this copy as running until the end: a second start is refused meanwhile.
    QVERIFY(m_fixture->services.instanceLock->held);

    // Closing the closing screen ends the process, once.
    QVERIFY(closingScreen());
    closingScreen()->close();
    QCOMPARE(m_fixture->services.endCodes, QList<int>{0});
    QCOMPARE(m_fixture->services.instanceLock->releases, 1);
    QVERIFY(!closingScreen() || !closingScreen()->isVisible());
}

void StartProgramTest::reminderIsAnsweredBeforeTheMainWindowOpens()
{
    // A reminder last shown 15 days ago is due.
    auto& settings = *m_fixture->services.settings;
    const QString app = platform::applicationName();
    const auto store = [&](const char* key, const QString& value) {
        settings.values.insert(
            {app, QStringLiteral("Settings"), startup::EncodeSetting(QString::fromLatin1(key))},
            startup::EncodeSetting(value));
    };
    store("Duration", m_fixture->services.clock->date.addDays(-15).toString(Qt::ISODate));
    store("Install", QStringLiteral("1"));

    bool mainWindowExisted = true;
    m_fixture->services.messageBox->onShow = [&](const auto&) {
        mainWindowExisted = testing::findMdi() != nullptr;
    };
    QVERIFY(m_fixture->start());
    QCOMPARE(m_fixture->services.messageBox->shown.size(), 1);
    QCOMPARE(m_fixture->services.messageBox->shown[0].buttons, platform::MessageBox::Buttons::YesNo);
    QVERIFY(!mainWindowExisted);
}

ZORVIK_MAINWINDOW_TEST_MAIN(StartProgramTest)
#include "StartProgramTest.moc"
