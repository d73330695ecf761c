/*
 * Gives each test a freshly started program and takes it down afterwards. The constructor sets the
 * offline state, the configuration and the browser globals, and all of that has to be in place
 * before StartProgram runs. The start methods then look the main window up among the top-level
 * widgets and keep it in a QPointer, through which the control getters search by object name, so
 * they need a successful start first.
 */
#include "MainWindowFixture.h"

#include "DictionaryFile.h"
#include "app/StartProgram.h"
#include "config/Configuration.h"
#include "ui/browser/PaneState.h"
#include "ui/browser/WebEngineSetup.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/MDI.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeView>

namespace testing {

void prepareApplication()
{
    browser::prepareWebEngine();
}

MainWindowFixture::MainWindowFixture()
{
    services.connectionState->online = false;
    config::Configuration c = config::Configuration::defaults(m_folder.path().toStdString());
    c.DatabasePassword = "Kq2wIv9sNb3cXj8wBk";
    // Every page the pane may load lies on a closed loopback port: nothing leaves the machine.
    c.HomeSiteAddress = kLoopback.toStdString() + "home";
    c.WebSearchAddress = kLoopback.toStdString() + "search?q=";
    c.BrowserHomePage = kLoopback.toStdString() + "browser-home";
    c.BrowserSearchPage = kLoopback.toStdString() + "browser-search";
    config::set(c);
    // These two are namespace variables that outlive any window, so a value left by an earlier
    // test would otherwise carry over.
    browser::PendingAddress.clear();
    browser::OnlineFlag = 0;
}

MainWindowFixture::~MainWindowFixture()
{
    // Members are destroyed after this body, so the windows go while the fake services and the
    // temporary folder still exist.
    closeEverything();
}

QString MainWindowFixture::dictionaryPath() const
{
    return QString::fromStdString(config::current().DictionaryPath);
}

mainwindow::MDI* MainWindowFixture::start()
{
    if (!QFileInfo::exists(dictionaryPath())) {
        const QString made = makeDictionaryFile(dictionaryPath(), {});
        if (!made.isEmpty())
            qWarning("%s", qPrintable(made));
    }
    return startWithoutDictionary();
}

mainwindow::MDI* MainWindowFixture::startWithoutDictionary()
{
    startup::StartProgram();
    m_mdi = findMdi();
    return m_mdi;
}

QLineEdit* MainWindowFixture::txtKey() const
{
    return m_mdi->findChild<QLineEdit*>(QStringLiteral("txtKey"));
}
QTreeView* MainWindowFixture::lstKeys() const
{
    return m_mdi->findChild<QTreeView*>(QStringLiteral("lstKeys"));
}

QAbstractButton* MainWindowFixture::button(const char* name) const
{
    return m_mdi->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

QStringList MainWindowFixture::listed() const
{
    return m_mdi->keywordModel().entries();
}

bool MainWindowFixture::closeEverything()
{
    // Deleting one window may delete another on the list; its QPointer then turns null, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : fakes::leftoverTopLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget>& w : windows)
        delete w.data(); // a window deletes its own child windows first
    // Objects given to deleteLater() wait for an event loop, so they are flushed here before the
    // final count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return fakes::leftoverTopLevelWidgets().isEmpty();
}

mainwindow::MDI* findMdi()
{
    return findTopLevel<mainwindow::MDI>();
}

} // namespace testing
