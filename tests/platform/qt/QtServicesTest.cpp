#include "platform/qt/QtServices.h"

#include "platform/qt/Icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::MessageBox;

class QtServicesTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxIsBuiltAsAsked_data();
    void messageBoxIsBuiltAsAsked();
    void startUpBoxStaysOnTopAndShowsItsCaption();
    void settingsRoundTripThroughTheIniFile();
    void settingsAreAddressedByApplicationAndSection();
    void unwritableSettingsReportFailure();
    void lockIsExclusiveAcrossOpenFiles();
    void lockHeldByAnotherProcessIsFreedWhenItIsKilled();
    void lockIsNotInheritedByProgramsTheHolderStarts();
    void lockPathUsesTheRuntimeFolder();
    void lockPathFallsBackToAPrivateTempFolder();
    void lockPathRefusesAFolderThatIsNotPrivate();
    void defaultRouteIsRead_data();
    void defaultRouteIsRead();
    void programIconIsDrawn();
    void everyServiceIsProvided();
};

void QtServicesTest::messageBoxIsBuiltAsAsked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<int>("qtButtons");

    QTest::newRow("reminder: carriage return breaks the line")
        << "There maybe an update\rDo you want?" << int(MessageBox::Icon::Information)
        << int(MessageBox::Buttons::YesNo) << "There maybe an update\nDo you want?"
        << int(QMessageBox::Information) << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("critical, CR LF is one break")
        << "a\r\nb" << int(MessageBox::Icon::Critical) << int(MessageBox::Buttons::Ok) << "a\nb"
        << int(QMessageBox::Critical) << int(QMessageBox::Ok);
    QTest::newRow("markup stays text")
        << "<b>x</b>" << int(MessageBox::Icon::Information) << int(MessageBox::Buttons::Ok) << "<b>x</b>"
        << int(QMessageBox::Information) << int(QMessageBox::Ok);
}

void QtServicesTest::messageBoxIsBuiltAsAsked()
{
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(QString, shownText);
    QFETCH(int, qtIcon);
    QFETCH(int, qtButtons);

    auto box =
        platform::QtMessageBox::build(nullptr, text, MessageBox::Icon(icon), MessageBox::Buttons(buttons));
    QCOMPARE(box->windowTitle(), QStringLiteral("Zorvik Astrology Dictionary"));
    QCOMPARE(box->text(), shownText);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(int(box->icon()), qtIcon);
    QCOMPARE(int(box->standardButtons()), qtButtons);
    QVERIFY(box->defaultButton());
    QVERIFY(box->escapeButton());
    if (MessageBox::Buttons(buttons) == MessageBox::Buttons::YesNo)
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::No));
}

void QtServicesTest::startUpBoxStaysOnTopAndShowsItsCaption()
{
    // Without an owner (at start-up) the box stays above every window, another copy's topmost
    // closing screen included; with one, it stacks with its owner.
    auto ownerless = platform::QtMessageBox::build(nullptr, QStringLiteral("Application is already running"),
                                                   MessageBox::Icon::Information, MessageBox::Buttons::Ok);
    QVERIFY(ownerless->windowFlags() & Qt::WindowStaysOnTopHint);
    QWidget owner;
    auto owned = platform::QtMessageBox::build(&owner, QStringLiteral("x"), MessageBox::Icon::Information,
                                               MessageBox::Buttons::Ok);
    QVERIFY(!(owned->windowFlags() & Qt::WindowStaysOnTopHint));

    // A one-letter text still gives a box wider than its caption in bold.
    owned->show();
    QVERIFY(QTest::qWaitForWindowExposed(owned.get()));
    QFont bold = owned->font();
    bold.setBold(true);
    QVERIFY(owned->width() >= platform::QtMessageBox::captionWidth(owned->font()));
    QVERIFY(platform::QtMessageBox::captionWidth(owned->font()) >
            QFontMetrics(bold).horizontalAdvance(QStringLiteral("Zorvik Astrology Dictionary")));
}

void QtServicesTest::settingsRoundTripThroughTheIniFile()
{
    QTemporaryDir dir;
    platform::QtSettingsStore store(dir.path() + "/config");
    // Texts an INI file treats specially: comment and list characters, quotes, escapes, markers.
    const QStringList values = {"2026-12-18",  "Mrwxepp",     "a;b",   "#x",     "1, 2",     "\"q\"",
                                "back\\slash", "@Variant(x)", " lead", "trail ", "\xC0\xFE", "",
                                "=",           "%41"};
    for (int i = 0; i < values.size(); ++i)
        QVERIFY(store.write("App", "Settings", QStringLiteral("K%1").arg(i), values[i]));
    platform::QtSettingsStore reopened(dir.path() + "/config");
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(reopened.read("App", "Settings", QStringLiteral("K%1").arg(i)), values[i]);
    QCOMPARE(reopened.read("App", "Settings", "never written"), QString(""));
    QVERIFY(QFile::exists(dir.path() + "/config/App.conf"));
}

void QtServicesTest::settingsAreAddressedByApplicationAndSection()
{
    QTemporaryDir dir;
    platform::QtSettingsStore store(dir.path());
    QVERIFY(store.write("One", "Settings", "Key", "1"));
    QVERIFY(store.write("Two", "Settings", "Key", "2"));
    QVERIFY(store.write("One", "Other", "Key", "3"));
    QCOMPARE(store.read("One", "Settings", "Key"), QString("1"));
    QCOMPARE(store.read("Two", "Settings", "Key"), QString("2"));
    QCOMPARE(store.read("One", "Other", "Key"), QString("3"));
    QCOMPARE(store.read("Two", "Other", "Key"), QString(""));
}

void QtServicesTest::unwritableSettingsReportFailure()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder cannot be created where a file stands, even as root.
    platform::QtSettingsStore store(dir.path() + "/file/config");
    QVERIFY(!store.write("App", "Settings", "Key", "v"));
    QCOMPARE(store.read("App", "Settings", "Key"), QString(""));
}

void QtServicesTest::lockIsExclusiveAcrossOpenFiles()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/app.lock";
    platform::FileInstanceLock first(path), second(path);
    QVERIFY(first.acquire());
    QVERIFY(first.acquire()); // holding it already
    QVERIFY(!second.acquire());
    first.release();
    QVERIFY(second.acquire());
    QVERIFY(!first.acquire());
}

namespace {

pid_t forkHolder(platform::FileInstanceLock& lock, int& readEnd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const char held = lock.acquire() ? '1' : '0';
        (void)!::write(fds[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

} // namespace

void QtServicesTest::lockHeldByAnotherProcessIsFreedWhenItIsKilled()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/app.lock";
    platform::FileInstanceLock childLock(path);
    int readEnd = -1;
    const pid_t child = forkHolder(childLock, readEnd);
    QVERIFY(child > 0);
    char held = 0;
    QCOMPARE(::read(readEnd, &held, 1), ssize_t(1));
    ::close(readEnd);
    QCOMPARE(held, '1');

    platform::FileInstanceLock mine(path);
    QVERIFY(!mine.acquire());
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(mine.acquire());
}

void QtServicesTest::lockIsNotInheritedByProgramsTheHolderStarts()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/app.lock";
    platform::FileInstanceLock holderLock(path);
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    // The holder starts a long-running program (as the desktop's opener starts a browser), then
    // dies without releasing the lock.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(fds[0]);
        if (!holderLock.acquire())
            ::_exit(2);
        // The program's end of this pipe closes when it has started: then it runs on its own.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0)
            ::_exit(3);
        const pid_t program = ::fork();
        if (program == 0) {
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(started[1]);
        char ignored;
        while (::read(started[0], &ignored, 1) > 0) {
        }
        (void)!::write(fds[1], &program, sizeof program);
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t program = -1;
    QCOMPARE(::read(fds[0], &program, sizeof program), ssize_t(sizeof program));
    ::close(fds[0]);
    int status = 0;
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QCOMPARE(WEXITSTATUS(status), 0);

    platform::FileInstanceLock mine(path);
    const bool acquired = mine.acquire();
    ::kill(program, SIGKILL);
    QVERIFY(acquired);
}

void QtServicesTest::lockPathUsesTheRuntimeFolder()
{
    QTemporaryDir runtime, shared;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString path = platform::instanceLockPath(shared.path());
    // A runtime folder that does not exist is passed over.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path() + "/gone"));
    const QString fallback = platform::instanceLockPath(shared.path());
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(path, runtime.path() + "/zorvik-astrology-dictionary.lock");
    QVERIFY(fallback.startsWith(shared.path() + "/zorvik-astrology-dictionary-"));
}

void QtServicesTest::lockPathFallsBackToAPrivateTempFolder()
{
    QTemporaryDir shared;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = shared.path() + QStringLiteral("/zorvik-astrology-dictionary-%1").arg(::getuid());

    const QString path = platform::instanceLockPath(shared.path());
    QCOMPARE(path, folder + "/zorvik-astrology-dictionary.lock");
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QCOMPARE(st.st_uid, ::getuid());

    // A folder of ours left open to others is closed again.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QCOMPARE(platform::instanceLockPath(shared.path()), path);
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    platform::FileInstanceLock lock(path);
    QVERIFY(lock.acquire());
    QVERIFY(QFile::exists(path));
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
}

void QtServicesTest::lockPathRefusesAFolderThatIsNotPrivate()
{
    QTemporaryDir shared, elsewhere;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = shared.path() + QStringLiteral("/zorvik-astrology-dictionary-%1").arg(::getuid());
    // Someone placed a link where the folder should be.
    QVERIFY(QFile::link(elsewhere.path(), folder));
    QCOMPARE(platform::instanceLockPath(shared.path()), QString());
    QVERIFY(QFile::remove(folder));
    // A file in its place.
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(platform::instanceLockPath(shared.path()), QString());
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);

    // Without a usable place the program runs rather than refusing every start.
    platform::FileInstanceLock lock{QString()};
    QVERIFY(lock.acquire());
}

void QtServicesTest::defaultRouteIsRead_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<QByteArray>("route6");
    QTest::addColumn<QByteArray>("eth0State");
    QTest::addColumn<bool>("online");

    const QByteArray heading =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QByteArray local = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray defaultRoute = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const QByteArray rejected = "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray loopback6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                 "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";
    const QByteArray default6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                "fe800000000000000000000000000001 00000400 00000001 00000000 00450003 eth0\n";

    QTest::newRow("default route, interface up")
        << heading + local + defaultRoute << QByteArray() << QByteArray("up\n") << true;
    QTest::newRow("default route, interface down")
        << heading + defaultRoute << QByteArray() << QByteArray("down\n") << false;
    QTest::newRow("tunnel reports unknown")
        << heading + defaultRoute << QByteArray() << QByteArray("unknown\n") << true;
    QTest::newRow("local network only") << heading + local << QByteArray() << QByteArray("up\n") << false;
    QTest::newRow("unreachable default") << heading + rejected << QByteArray() << QByteArray("up\n") << false;
    QTest::newRow("heading only") << heading << QByteArray() << QByteArray("up\n") << false;
    QTest::newRow("tables unreadable") << QByteArray() << QByteArray() << QByteArray("up\n") << false;
    QTest::newRow("loopback's unreachable IPv6 default")
        << heading << loopback6 << QByteArray("up\n") << false;
    QTest::newRow("IPv6 default route") << heading << loopback6 + default6 << QByteArray("up\n") << true;
    QTest::newRow("IPv6 default, interface down") << heading << default6 << QByteArray("down\n") << false;
}

void QtServicesTest::defaultRouteIsRead()
{
    QFETCH(QByteArray, route);
    QFETCH(QByteArray, route6);
    QFETCH(QByteArray, eth0State);
    QFETCH(bool, online);
    const bool found = platform::hasDefaultRoute(route, route6, [&](const QByteArray& name) {
        return name == "eth0" ? eth0State : QByteArray("unknown\n");
    });
    QCOMPARE(found, online);
}

void QtServicesTest::programIconIsDrawn()
{
    const QIcon icon = platform::programIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // Drawn, not blank: the corners are clear and the middle is painted.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QVERIFY(qAlpha(image.pixel(16, 16)) > 200);
    QVERIFY(QFile::exists(
        QStringLiteral(ZORVIK_SOURCE_DIR "/src/platform/qt/icons/zorvik-astrology-dictionary.svg")));
}

void QtServicesTest::everyServiceIsProvided()
{
    // A missing one would leave a handler without its desktop, or a process that never ends.
    const platform::Services s = platform::qtServices();
    QVERIFY(s.messageBox && s.fileChooser && s.addressOpener && s.connectionState && s.clock && s.settings &&
            s.instanceLock);
    QVERIFY(bool(s.endProcess));
    QCOMPARE(s.clock->today(), QDate::currentDate());
}

QTEST_MAIN(QtServicesTest)
#include "QtServicesTest.moc"
