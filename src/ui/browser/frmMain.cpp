#include "ui/browser/frmMain.h"

#include "common/Configured.h"
#include "common/Text.h"
#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "ui/browser/AddressToLoad.h"
#include "ui/browser/PaneLayout.h"
#include "ui/browser/PaneState.h"
#include "ui/browser/PaneView.h"
#include "ui/browser/ScriptLinkGuard.h"
#include "ui/browser/SearchFormPage.h"
#include "ui/browser/ToolbarCommands.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <utility>

namespace browser {

using common::configured;

frmMain::frmMain(PaneHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zorvik Astrology Dictionary v1.65"));
    setFont(platform::verdanaFont());
    // The pane's background is the colour of title-bar text.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::HighlightedText));
    setPalette(p);
    setAutoFillBackground(true);
    resize(platform::twipsSize(7965, 6420));

    m_wb = new PaneView(this);
    m_wb->setObjectName(QStringLiteral("WB"));
    m_wb->setGeometry(platform::twipsRect(0, 0, 4995, 4005));
    m_wb->page()->scripts().insert(scriptLinkGuard());
    connect(m_wb, &QWebEngineView::loadFinished, this, &frmMain::WB_LoadFinished);

    m_lblCaption = new QLabel(
        QStringLiteral("You must be connected to the internet in order to use this software."), this);
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_lblCaption->move(platform::twipsToPixels(240), 0);
    m_lblCaption->adjustSize();
}

frmMain::~frmMain() = default;

void frmMain::Form_Load()
{
    Form_Resize();
    if (OnlineFlag == 1) {
        m_wb->show();
        m_lblCaption->hide();
        if (PendingAddress.isEmpty()) {
            PendingAddress = configured(&config::Configuration::HomeSiteAddress);
            navigate(PendingAddress);
        } else if (PendingAddress == configured(&config::Configuration::SearchEngineAddress)) {
            showSearchForm();
        } else {
            navigate(PendingAddress);
        }
        PendingAddress.clear();
    } else {
        // Offline for the whole run: later requests still load pages, into the hidden browser.
        m_wb->hide();
        m_lblCaption->show();
    }
}

void frmMain::showSearchForm()
{
    // The keyword box text reaches the field as data once the page is there; the page itself
    // holds no text from the user.
    m_formTerm = common::TrimBlanks(m_host.keywordBoxText());
    m_submitFormOnLoad = true;
    m_wb->setHtml(SearchFormPage(config::current()));
}

void frmMain::WB_LoadFinished(bool ok)
{
    if (!std::exchange(m_submitFormOnLoad, false) || !ok)
        return;
    m_wb->page()->runJavaScript(searchFormSubmitScript(m_formTerm), QWebEngineScript::ApplicationWorld);
}

QWidget* frmMain::frameWidget()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void frmMain::Form_Resize()
{
    PaneLayoutInput in;
    const QSize outer = m_host.outerSizeTwips();
    in.outerWidth = outer.width();
    in.outerHeight = outer.height();
    in.picLeftWidth = m_host.picLeftWidthTwips();
    in.picTopHeight = m_host.picTopHeightTwips();
    in.picBottomHeight = m_host.picBottomHeightTwips();
    in.tbHeight = m_host.tbHeightTwips();
    in.paneWidth = platform::pixelsToTwips(width());
    const PaneLayout out = PaneLayout::compute(in);

    // Each size is set on its own: resizing the frame resizes the pane, whose resize event runs
    // this routine again with the same values, and a size set to its current value changes nothing.
    QWidget* frame = frameWidget();
    const QMargins m = frame == this ? QMargins() : frame->contentsMargins();
    if (out.paneWidth)
        frame->resize(platform::twipsToPixels(*out.paneWidth) + m.left() + m.right(), frame->height());
    if (out.paneHeight)
        frame->resize(frame->width(), platform::twipsToPixels(*out.paneHeight) + m.top() + m.bottom());
    m_wb->resize(platform::twipsToPixels(out.browserWidth), m_wb->height());
    if (out.browserHeight)
        m_wb->resize(m_wb->width(), platform::twipsToPixels(*out.browserHeight));
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::navigate(const QString& address)
{
    if (const auto url = addressToLoad(address)) {
        m_submitFormOnLoad = false;
        m_wb->setUrl(*url);
    }
}

void frmMain::TB_ButtonClick(const QString& key)
{
    const std::optional<ToolbarCommand> command = toolbarCommand(key);
    if (!command)
        return;
    switch (*command) {
    case ToolbarCommand::Back:
        m_wb->back();
        break;
    case ToolbarCommand::Forward:
        m_wb->forward();
        break;
    case ToolbarCommand::Refresh:
        m_wb->reload();
        break;
    case ToolbarCommand::Home:
        navigate(configured(&config::Configuration::BrowserHomePage));
        break;
    case ToolbarCommand::Search:
        navigate(configured(&config::Configuration::BrowserSearchPage));
        break;
    case ToolbarCommand::Stop:
        m_wb->stop();
        break;
    }
    // The search form, should it still be loading, is no longer wanted.
    m_submitFormOnLoad = false;
}

} // namespace browser
