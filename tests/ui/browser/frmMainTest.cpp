// The browser pane with a real Qt WebEngine view, against a server on 127.0.0.1.
#include "ui/browser/frmMain.h"

#include "TestServer.h"
#include "config/Configuration.h"
#include "platform/Platform.h"
#include "ui/browser/PaneState.h"
#include "ui/browser/WebEngineSetup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

using browser::frmMain;
using Status = QWebEngineLoadingInfo::LoadStatus;

namespace {

// The main window as the pane sees it: the bars at their start-up sizes.
struct FakeHost : browser::PaneHost {
    QSize outer{12175, 9000};
    QString keywordBox;
    QSize outerSizeTwips() const override { return outer; }
    double picLeftWidthTwips() const override { return 2925; }
    double picTopHeightTwips() const override { return 645; }
    double picBottomHeightTwips() const override { return 525; }
    double tbHeightTwips() const override { return 540; }
    QString keywordBoxText() const override { return keywordBox; }
};

struct FakeConnection : platform::ConnectionState {
    bool online = true;
    bool isOnline() override { return online; }
};

// What the view reports: each load's address and outcome, and every title a page took.
struct ViewLog {
    QList<QPair<QUrl, Status>> loads;
    QStringList titles;

    bool has(const QUrl& url, Status status) const { return loads.contains(qMakePair(url, status)); }
    bool hasStatus(Status status) const
    {
        return std::any_of(loads.begin(), loads.end(),
                           [status](const auto& l) { return l.second == status; });
    }
    void clear()
    {
        loads.clear();
        titles.clear();
    }
};

} // namespace

class frmMainTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPage_data();
    void firstPage();
    void offlineNoticeForTheWholeRun();
    void toolbar_data();
    void toolbar();
    void toolbarKeyInOtherCase_data();
    void toolbarKeyInOtherCase();
    void toolbarStop();
    void searchFormSubmitsTheKeywordBox_data();
    void searchFormSubmitsTheKeywordBox();
    void navigate_data();
    void navigate();
    void scriptLinkIsNotFollowed();
    void newWindowLinkOpensInThePane();
    void layoutInTheMdiArea();
    void shippedPagesLoadAndLeadToDefinitions_data();
    void shippedPagesLoadAndLeadToDefinitions();

private:
    // The main window's load step as far as the pane is concerned: the connection check, then
    // the pane's load step, then the pane shown.
    void openPane(bool online);
    void waitLoaded(const QString& target);
    // Waits for an answer from the page's renderer: a command handed to the view before it has
    // reached the browser engine by then.
    void roundTrip();
    // History /a, /b, /c, then back to /b: both Back and Forward have somewhere to go.
    void openPaneInTheMiddleOfItsHistory();

    TestServer m_server;
    FakeHost m_host;
    std::shared_ptr<FakeConnection> m_connection;
    std::unique_ptr<frmMain> m_pane;
    ViewLog m_log;
};

void frmMainTest::initTestCase()
{
    QVERIFY(m_server.isListening());
    auto c = config::Configuration::defaults(QDir::tempPath().toStdString());
    c.HomeSiteAddress = m_server.address("/home").toStdString();
    c.SearchEngineAddress = m_server.address("/engine/").toStdString();
    c.CustomSearchAddress = m_server.address("/custom").toStdString();
    c.SearchPublisherAccount = "partner-pub-42";
    c.WebSearchAddress = m_server.address("/search?q=").toStdString();
    c.BrowserHomePage = m_server.address("/browser-home").toStdString();
    c.BrowserSearchPage = m_server.address("/browser-search").toStdString();
    config::set(c);
}

void frmMainTest::init()
{
    m_connection = std::make_shared<FakeConnection>();
    platform::Services services;
    services.connectionState = m_connection;
    platform::install(services);
    browser::PendingAddress.clear();
    browser::OnlineFlag = 0;
    m_host = FakeHost();
    m_server.clearLog();
    m_log.clear();
}

void frmMainTest::cleanup()
{
    m_pane.reset();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void frmMainTest::openPane(bool online)
{
    m_connection->online = online;
    browser::CheckOnline();
    m_pane = std::make_unique<frmMain>(m_host);
    QWebEnginePage* page = m_pane->WB()->page();
    connect(page, &QWebEnginePage::loadingChanged, m_pane.get(), [this](const QWebEngineLoadingInfo& info) {
        m_log.loads.append({info.url(), info.status()});
    });
    connect(page, &QWebEnginePage::titleChanged, m_pane.get(),
            [this](const QString& t) { m_log.titles << t; });
    m_pane->Form_Load();
    m_pane->show();
}

namespace {

// A page that reports itself loaded may not take input until its first frame is on screen, which
// on a busy machine comes later: click again until the click has had its effect.
template <typename Done> bool clickUntil(QWidget* input, QPoint at, Done done)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
        QDeadlineTimer deadline(1500);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QTest::qWait(20);
        }
    }
    return done();
}

} // namespace

void frmMainTest::waitLoaded(const QString& target)
{
    QTRY_VERIFY2(m_log.has(m_server.url(target), Status::LoadSucceededStatus), qPrintable(target));
}

void frmMainTest::roundTrip()
{
    bool answered = false;
    m_pane->WB()->page()->runJavaScript("0", QWebEngineScript::ApplicationWorld,
                                        [&answered](const QVariant&) { answered = true; });
    QTRY_VERIFY(answered);
}

void frmMainTest::openPaneInTheMiddleOfItsHistory()
{
    browser::PendingAddress = m_server.address("/a");
    openPane(true);
    waitLoaded("/a");
    m_pane->navigate(m_server.address("/b"));
    waitLoaded("/b");
    m_pane->navigate(m_server.address("/c"));
    waitLoaded("/c");
    m_log.clear();
    m_pane->TB_ButtonClick("Back");
    waitLoaded("/b");
    m_server.clearLog();
    m_log.clear();
}

void frmMainTest::firstPage_data()
{
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("expectedTarget");
    QTest::newRow("nothing pending: the home site") << QString() << "/home";
    QTest::newRow("a pending address")
        << m_server.address("/definition/aries.html") << "/definition/aries.html";
    QTest::newRow("a pending term") << "Sun sign"
                                    << "/search?q=Sun%20sign";
}

void frmMainTest::firstPage()
{
    QFETCH(QString, pending);
    QFETCH(QString, expectedTarget);
    browser::PendingAddress = pending;
    openPane(true);

    QCOMPARE(browser::PendingAddress, QString());
    QVERIFY(m_pane->WB()->isVisible());
    QVERIFY(!m_pane->lblCaption()->isVisible());
    // Laid out before the page arrives: 12175 - 2925 - 250 wide, 9000 - 645 - 525 - 540 - 750 high.
    QCOMPARE(m_pane->size(), QSize(600, 600));
    QCOMPARE(m_pane->WB()->size(), QSize(600, 436));
    waitLoaded(expectedTarget);
    QCOMPARE(m_server.targets().value(0), expectedTarget);
}

void frmMainTest::shippedPagesLoadAndLeadToDefinitions_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("definitions"); // links to definition pages of the shipped dictionary
    QTest::newRow("start page, the built-in first page") << "HomeSiteAddress"
                                                         << "Zorvik Astrology Dictionary" << 27;
    QTest::newRow("help page") << "HelpPageAddress"
                               << "Zorvik Astrology Dictionary: Help" << 0;
}

void frmMainTest::shippedPagesLoadAndLeadToDefinitions()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(int, definitions);
    // The built-in addresses name the pages beside the program, in the build tree here.
    const auto saved = config::current();
    const auto builtIn = config::Configuration::defaults(ZORVIK_APP_DIR);
    const QUrl address(QString::fromStdString(
        page == QLatin1String("HomeSiteAddress") ? builtIn.HomeSiteAddress : builtIn.HelpPageAddress));
    QVERIFY(address.isLocalFile());
    if (page == QLatin1String("HomeSiteAddress")) {
        config::set(builtIn);
        openPane(true);
        config::set(saved);
    } else {
        openPane(true);
        m_pane->navigate(address.toString());
    }
    QTRY_VERIFY2(m_log.has(address, Status::LoadSucceededStatus), qPrintable(address.toString()));
    QTRY_COMPARE(m_pane->WB()->title(), title);

    QStringList links;
    bool answered = false;
    m_pane->WB()->page()->runJavaScript(QStringLiteral("Array.from(document.links, a => a.href)"),
                                        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                                            links = v.toStringList();
                                            answered = true;
                                        });
    QTRY_VERIFY(answered);

    // Every web link is the Link of a row of the shipped dictionary; every other one, a shipped page.
    QFile csv(QStringLiteral(ZORVIK_SOURCE_DIR "/data/astrology.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QSet<QString> dictionaryLinks;
    for (const QByteArray& line : csv.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 3)
            dictionaryLinks.insert(QString::fromUtf8(fields[1]));
    }
    int toDefinitions = 0;
    for (const QString& link : links) {
        const QUrl url(link);
        if (url.isLocalFile()) {
            QVERIFY2(QFileInfo::exists(url.toLocalFile()), qPrintable(link));
            QCOMPARE(QFileInfo(url.toLocalFile()).path(), QStringLiteral(ZORVIK_APP_DIR));
        } else {
            QVERIFY2(dictionaryLinks.contains(link), qPrintable(link));
            ++toDefinitions;
        }
    }
    QCOMPARE(toDefinitions, definitions);
    QVERIFY(!links.isEmpty());
}

void frmMainTest::offlineNoticeForTheWholeRun()
{
    browser::PendingAddress = m_server.address("/definition/leo.html");
    openPane(false);
    QCOMPARE(browser::OnlineFlag, 0);

    QCOMPARE(m_pane->lblCaption()->text(),
             "You must be connected to the internet in order to use this software.");
    QVERIFY(m_pane->lblCaption()->isVisible());
    QVERIFY(!m_pane->WB()->isVisible());
    QCOMPARE(browser::PendingAddress, m_server.address("/definition/leo.html"));
    QVERIFY(m_server.targets().isEmpty());

    // Later requests load into the hidden browser and leave the notice in its place.
    m_pane->navigate(m_server.address("/later"));
    waitLoaded("/later");
    m_pane->TB_ButtonClick("Home");
    waitLoaded("/browser-home");
    QVERIFY(!m_pane->WB()->isVisible());
    QVERIFY(m_pane->lblCaption()->isVisible());
}

void frmMainTest::toolbar_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedTarget");
    QTest::newRow("Back") << "Back"
                          << "/a";
    QTest::newRow("Forward") << "Forward"
                             << "/c";
    QTest::newRow("Refresh") << "Refresh"
                             << "/b";
    QTest::newRow("Home: the browser's home page") << "Home"
                                                   << "/browser-home";
    QTest::newRow("Search: the browser's search page") << "Search"
                                                       << "/browser-search";
}

void frmMainTest::toolbar()
{
    QFETCH(QString, key);
    QFETCH(QString, expectedTarget);
    openPaneInTheMiddleOfItsHistory();
    if (QTest::currentTestFailed())
        return;

    m_pane->TB_ButtonClick(key);
    waitLoaded(expectedTarget);
    QCOMPARE(m_server.targets(), QStringList{expectedTarget});
}

void frmMainTest::toolbarKeyInOtherCase_data()
{
    QTest::addColumn<QString>("key");
    for (const char* key :
         {"back", "BACK", "forward", "refresh", "REFRESH", "home", "search", "Home ", " Search"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void frmMainTest::toolbarKeyInOtherCase()
{
    QFETCH(QString, key);
    openPaneInTheMiddleOfItsHistory();
    if (QTest::currentTestFailed())
        return;

    QVERIFY(!m_pane->WB()->page()->isLoading());
    m_pane->TB_ButtonClick(key);
    roundTrip();
    QVERIFY(!m_pane->WB()->page()->isLoading());
    // A command the key had started is loading by now, or reaches the server before this page.
    m_pane->navigate(m_server.address("/marker"));
    waitLoaded("/marker");
    QCOMPARE(m_server.targets(), QStringList{"/marker"});
    for (const auto& load : m_log.loads)
        QCOMPARE(load.first, m_server.url("/marker"));
    QCOMPARE(m_pane->WB()->history()->count(), 3);
}

void frmMainTest::toolbarStop()
{
    browser::PendingAddress = m_server.address("/slow-first");
    openPane(true);
    QTRY_COMPARE(m_server.targets(), QStringList{"/slow-first"});
    m_pane->TB_ButtonClick("stop");
    m_pane->TB_ButtonClick("STOP");
    m_server.release("/slow-first");
    waitLoaded("/slow-first");
    QVERIFY(!m_log.hasStatus(Status::LoadStoppedStatus));

    m_pane->navigate(m_server.address("/slow-second"));
    QTRY_COMPARE(m_server.count("/slow-second"), 1);
    m_pane->TB_ButtonClick("Stop");
    QTRY_VERIFY(m_log.has(m_server.url("/slow-second"), Status::LoadStoppedStatus));
}

void frmMainTest::searchFormSubmitsTheKeywordBox_data()
{
    QTest::addColumn<QString>("keywordBox");
    QTest::addColumn<QString>("expectedQ");
    QTest::newRow("plain") << "  Aries  "
                           << "Aries";
    QTest::newRow("quotes, markup and a backslash")
        << QString::fromUtf8("  \"Moon\" 'node' <b> & back\\slash\"); document.title='ran'; (\" é ")
        << QString::fromUtf8("\"Moon\" 'node' <b> & back\\slash\"); document.title='ran'; (\" é");
    QTest::newRow("only blanks are trimmed") << "\tSaturn return "
                                             << "\tSaturn return";
}

void frmMainTest::searchFormSubmitsTheKeywordBox()
{
    QFETCH(QString, keywordBox);
    QFETCH(QString, expectedQ);
    m_host.keywordBox = keywordBox;
    browser::PendingAddress = m_server.address("/engine/");
    openPane(true);
    QCOMPARE(browser::PendingAddress, QString());

    const auto submission = [this] {
        return m_server.targets().filter(QRegularExpression("^/custom\\?")).value(0);
    };
    QTRY_VERIFY(!submission().isEmpty());
    const QString submitted = submission();
    QStringList names;
    QStringList values;
    for (const QString& pair : submitted.section('?', 1).split('&')) {
        names << pair.section('=', 0, 0);
        QByteArray value = pair.section('=', 1).toLatin1().replace('+', ' ');
        values << QString::fromLatin1(QByteArray::fromPercentEncoding(value));
    }
    QCOMPARE(names, (QStringList{"q", "sa", "client", "forid", "ie", "oe", "cof", "hl"}));
    QCOMPARE(values.at(0), expectedQ);
    QCOMPARE(values.mid(1), (QStringList{"Search", "partner-pub-42", "1", "ISO-8859-1", "ISO-8859-1",
                                         "GALT:#008000;GL:1;DIV:#336699;VLC:663399;AH:center;BGC:FFFFFF;"
                                         "LBGC:336699;ALC:0000FF;LC:0000FF;T:000000;GFNT:0000FF;GIMP:0000FF;"
                                         "FORID:1;",
                                         "en"}));
    QVERIFY(!m_log.titles.contains("ran"));
}

void frmMainTest::navigate_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expectedTarget"); // "" when the current page stays
    QTest::newRow("an address") << m_server.address("/definition/virgo.html") << "/definition/virgo.html";
    QTest::newRow("a term: a web search") << "Part of Fortune"
                                          << "/search?q=Part%20of%20Fortune";
    QTest::newRow("a term with a colon") << "Aries: the Ram"
                                         << "/search?q=Aries%3A%20the%20Ram";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("javascript:") << "javascript:void(document.title='ran')"
                                 << "";
    QTest::newRow("JavaScript: in other case") << " JavaScript:void(document.title='ran')"
                                               << "";
    QTest::newRow("javascript: split by a tab") << "java\tscript:void(document.title='ran')"
                                                << "";
}

void frmMainTest::navigate()
{
    QFETCH(QString, address);
    QFETCH(QString, expectedTarget);
    browser::PendingAddress = m_server.address("/page");
    openPane(true);
    waitLoaded("/page");
    m_server.clearLog();

    m_pane->navigate(address);
    if (expectedTarget.isEmpty()) {
        // A script the address had run would have changed the title before this page loads.
        m_pane->navigate(m_server.address("/marker"));
        waitLoaded("/marker");
        QCOMPARE(m_server.targets(), QStringList{"/marker"});
        QVERIFY2(!m_log.titles.contains("ran"), qPrintable(m_log.titles.join(", ")));
        QCOMPARE(m_pane->WB()->history()->count(), 2);
    } else {
        waitLoaded(expectedTarget);
        QCOMPARE(m_server.targets(), QStringList{expectedTarget});
    }
}

void frmMainTest::scriptLinkIsNotFollowed()
{
    m_server.setPage("/links",
                     "<html><head><title>links</title></head><body style='margin:0'>"
                     "<a id='js' href=\"javascript:void(document.title='ran')\" "
                     "onclick=\"document.title='clicked'\" style='display:block;height:40px'>run</a>"
                     "<a id='next' href='/after' style='display:block;height:40px'>next</a>"
                     "</body></html>");
    browser::PendingAddress = m_server.address("/links");
    openPane(true);
    waitLoaded("/links");
    QWidget* input = m_pane->WB()->focusProxy();
    QVERIFY(input);

    QVERIFY(clickUntil(input, QPoint(20, 20), [this] { return m_log.titles.contains("clicked"); }));
    // The link's address would run before the next page commits.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 60));
    waitLoaded("/after");
    QVERIFY2(!m_log.titles.contains("ran"), qPrintable(m_log.titles.join(", ")));
}

void frmMainTest::newWindowLinkOpensInThePane()
{
    m_server.setPage("/blank",
                     "<html><head><title>blank</title></head><body style='margin:0'>"
                     "<a href='/elsewhere' target='_blank' style='display:block;height:40px'>open</a>"
                     "</body></html>");
    browser::PendingAddress = m_server.address("/blank");
    openPane(true);
    waitLoaded("/blank");
    QWidget* input = m_pane->WB()->focusProxy();
    QVERIFY(input);

    QVERIFY(clickUntil(input, QPoint(20, 20), [this] {
        return m_log.has(m_server.url("/elsewhere"), Status::LoadSucceededStatus);
    }));
    QCOMPARE(m_pane->WB()->url().path(), QStringLiteral("/elsewhere"));
}

void frmMainTest::layoutInTheMdiArea()
{
    QMdiArea area;
    area.resize(1000, 800);
    m_connection->online = false;
    browser::CheckOnline();
    auto* pane = new frmMain(m_host);
    QMdiSubWindow* sub = area.addSubWindow(pane, Qt::FramelessWindowHint);
    pane->Form_Load();
    area.show();
    sub->show();
    QTRY_COMPARE(pane->size(), QSize(600, 600));
    QCOMPARE(sub->size(), QSize(600, 600));
    QCOMPARE(pane->WB()->size(), QSize(600, 436));

    // The main window grows smaller: the pane keeps its size until its own layout runs again.
    m_host.outer = QSize(3000, 2400);
    area.resize(200, 160);
    QCOMPARE(pane->size(), QSize(600, 600));

    // Then the negative width and browser height are not applied.
    pane->Form_Resize();
    QTRY_COMPARE(pane->size(), QSize(600, 160));
    QCOMPARE(pane->WB()->size(), QSize(600, 436));
}

int main(int argc, char** argv)
{
    browser::prepareWebEngine();
    QApplication app(argc, argv);
    frmMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frmMainTest.moc"
