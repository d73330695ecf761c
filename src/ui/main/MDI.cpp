#include "ui/main/MDI.h"

#include "dictionary/DictionaryTable.h"
#include "links/Links.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Icons.h"
#include "startup/modHelp.h"
#include "ui/browser/PaneState.h"
#include "ui/extra/LinkLabel.h"
#include "ui/extra/WindowLook.h"
#include "ui/extra/frmAbout.h"
#include "ui/extra/frmNagScreen2.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeView>
#include <QWebEngineView>

// The toolbar pictures live in this static library's resources.
static void initMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace mainwindow {

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

// Alt+D belongs to the Display button. The Donate button and the Donate menu command carry the
// same access key, which would leave the key ambiguous, and a text box would then take it as a
// typed letter. So the key is taken for the whole window before shortcuts and the focus widget.
class DisplayAccessKey : public QObject {
public:
    DisplayAccessKey(QWidget* window, QPushButton* display)
        : QObject(window), m_window(window), m_display(display)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_D || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier ||
            !widget || widget->window() != m_window)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && m_display->isEnabled() && !key->isAutoRepeat())
            m_display->animateClick();
        return true;
    }

private:
    QWidget* m_window = nullptr;
    QPushButton* m_display = nullptr;
};

} // namespace

MDI::MDI(QWidget* parent) : QMainWindow(parent), m_keywords(new KeywordListModel(this))
{
    initMainWindowResources();
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(extra::kWindowCaption);
    setWindowIcon(platform::programIcon());
    setFont(platform::dialogFont());
    setContextMenuPolicy(Qt::NoContextMenu);

    buildMenu();
    buildToolbar();
    buildPanels();
    setTabOrder();
    extra::enterPressesFocusedButton(this);
    connectCommands();

    // Restored placement: a client area of 9900 x 7080 below the menu bar, centred on the screen.
    resize(twipsToPixels(9900), twipsToPixels(7080) + menuBar()->sizeHint().height());
    extra::centreOnScreen(this);
}

MDI::~MDI() = default;

void MDI::connectCommands()
{
    connect(m_mnuUpdate, &QAction::triggered, this, &MDI::mnuUpdate_Click);
    connect(m_mnuExit, &QAction::triggered, this, &MDI::mnuExit_Click);
    connect(m_mnuOnline, &QAction::triggered, this, &MDI::mnuOnline_Click);
    connect(m_mnuVisit, &QAction::triggered, this, &MDI::mnuVisit_Click);
    connect(m_mnuUpdateSoftware, &QAction::triggered, this, &MDI::mnuUpdateSoftware_Click);
    connect(m_mnuAbout, &QAction::triggered, this, &MDI::mnuAbout_Click);
    connect(m_mnuDonate, &QAction::triggered, this, &MDI::mnuDonate_Click);
    connect(m_mnuMakeMoney, &QAction::triggered, this, &MDI::mnuMakeMoney_Click);
    connect(m_cmdDonate, &QPushButton::clicked, this, &MDI::cmdDonate_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &MDI::cmdExit_Click);
    connect(m_lblCobrand, &extra::LinkLabel::clicked, this, &MDI::lblCobrand_Click);
    connect(m_lblFullBrand, &extra::LinkLabel::clicked, this, &MDI::lblFullBrand_Click);
    connect(m_label61, &extra::LinkLabel::clicked, this, &MDI::Label61_Click);
    connect(m_label4, &extra::LinkLabel::clicked, this, &MDI::Label4_Click);

    connect(m_txtKey, &QLineEdit::textChanged, this, &MDI::txtKey_Change);
    m_txtKey->installEventFilter(this);
    qApp->installEventFilter(new DisplayAccessKey(this, m_cmdDisplay));
    connect(m_lstKeys, &QTreeView::clicked, this, &MDI::lstKeys_Click);
    connect(m_lstKeys, &QTreeView::doubleClicked, this, &MDI::lstKeys_DblClick);
    m_lstKeys->viewport()->installEventFilter(this);
    connect(m_cmdSearch, &QPushButton::clicked, this, &MDI::cmdSearch_Click);
    connect(m_cmdDisplay, &QPushButton::clicked, this, &MDI::cmdDisplay_Click);
    connect(m_optExact, &QRadioButton::clicked, this, &MDI::optExact_Click);
    connect(m_optWildCard, &QRadioButton::clicked, this, &MDI::optWildCard_Click);
    connect(m_optGoogle, &QRadioButton::clicked, this, &MDI::optGoogle_Click);
}

void MDI::MDIForm_Load()
{
    browser::CheckOnline();
    // A dictionary that cannot be read would otherwise look like an empty one: say so, once, before
    // the window opens with what could be listed.
    const QString error = appendDictionaryKeys();
    if (!error.isEmpty()) {
        if (auto box = platform::services().messageBox)
            box->show(nullptr, kOpenFailedMessage + QLatin1Char('\r') + error,
                      platform::MessageBox::Icon::Critical);
    }
    m_lstKeys->setColumnWidth(0, twipsToPixels(pixelsToTwips(m_lstKeys->width()) - 200));
}

void MDI::FillKeywordList()
{
    appendDictionaryKeys();
}

QString MDI::appendDictionaryKeys()
{
    dictionary::KeyList keys;
    dictionary::DictionaryTable table = dictionary::DictionaryTable::open();
    table.collectKeys(dictionary::KeyTest::Every, {}, keys);
    m_keywords->append(std::move(keys));
    return table.error();
}

void MDI::MDIForm_Unload()
{
    // The closing screen has no parent: it outlives this window and ends the process itself.
    auto* closing = new extra::frmNagScreen2();
    closing->show();
}

void MDI::closeEvent(QCloseEvent* event)
{
    // When the program is ending, the closing screen is not shown again.
    if (!m_unloaded && !startup::CloseAllInProgress()) {
        m_unloaded = true;
        MDIForm_Unload();
    }
    event->accept();
}

// ---- the pane ----

browser::frmMain& MDI::pane()
{
    if (!m_pane) {
        auto* pane = new browser::frmMain(*this);
        pane->setObjectName(QStringLiteral("frmMain"));
        QMdiSubWindow* window = m_mdiArea->addSubWindow(pane, Qt::SubWindow | Qt::FramelessWindowHint);
        window->setObjectName(QStringLiteral("frmMainWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The frame itself is no tab stop (the browser inside it is): Qt's backward tab walk
        // would otherwise stop at it and never reach the controls before it.
        window->setFocusPolicy(Qt::ClickFocus);
        window->move(0, 0);
        m_pane = pane;
        m_paneWindow = window;
        pane->Form_Load();
        window->show();
    }
    return *m_pane;
}

void MDI::showPane()
{
    pane();
    if (!m_paneWindow)
        return;
    m_paneWindow->show();
    m_paneWindow->raise();
    m_mdiArea->setActiveSubWindow(m_paneWindow);
}

void MDI::switchPaneFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (m_pane && focus && m_pane->isAncestorOf(focus)) {
        m_txtKey->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    browser::frmMain& pane = this->pane();
    if (pane.WB() && pane.WB()->isVisible())
        pane.WB()->setFocus(Qt::ShortcutFocusReason);
}

void MDI::TB_ButtonClick(const QString& key)
{
    pane().TB_ButtonClick(key);
}

QSize MDI::outerSizeTwips() const
{
    const QSize outer = frameGeometry().size();
    return QSize(static_cast<int>(pixelsToTwips(outer.width())),
                 static_cast<int>(pixelsToTwips(outer.height())));
}

double MDI::picLeftWidthTwips() const
{
    return pixelsToTwips(m_picLeft->width());
}
double MDI::picTopHeightTwips() const
{
    return pixelsToTwips(m_picTop->height());
}
double MDI::picBottomHeightTwips() const
{
    return pixelsToTwips(m_picBottom->height());
}
double MDI::tbHeightTwips() const
{
    return pixelsToTwips(m_tb->height());
}
QString MDI::keywordBoxText() const
{
    return m_txtKey->text();
}

// ---- layout ----

ResizeRects MDI::currentRects() const
{
    return {m_txtKey->geometry(),     m_lstKeys->geometry(),   m_cmdSearch->geometry(),
            m_cmdDisplay->geometry(), m_cmdDonate->geometry(), m_cmdExit->geometry()};
}

void MDI::applyRects(const ResizeRects& r)
{
    m_txtKey->setGeometry(r.txtKey);
    m_lstKeys->setGeometry(r.lstKeys);
    m_cmdSearch->setGeometry(r.cmdSearch);
    m_cmdDisplay->setGeometry(r.cmdDisplay);
    m_cmdDonate->setGeometry(r.cmdDonate);
    m_cmdExit->setGeometry(r.cmdExit);
}

void MDI::MDIForm_Resize()
{
    const QSize outer = outerSizeTwips();
    applyRects(ResizeLayout(outer.width(), outer.height(), pixelsToTwips(m_picLeft->x()), picLeftWidthTwips(),
                            currentRects()));
}

void MDI::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
    // The pane sizes itself from this window when it loads, before the window is shown. A window
    // manager maximizes late and may do it in steps (Qt reports the window maximized while it still
    // has its restored size), so every size the window takes while it is still maximized from the
    // start is its start-up size, and the pane lays itself out from it again.
    if (m_followsStartSize && isMaximized() && m_pane)
        m_pane->Form_Resize();
}

void MDI::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Once the window leaves its start-up maximized state, its sizes are the user's: the pane
    // keeps the size it was given last.
    if (event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) &&
        !(windowState() & Qt::WindowMaximized))
        m_followsStartSize = false;
}

bool MDI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtKey && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            txtKey_KeyPress(13);
        else if (!key->text().isEmpty())
            txtKey_KeyPress(key->text().at(0).unicode());
    }
    // The list's double-click belongs to the whole list, not to an entry: where no entry lies (an
    // empty list, the space below the entries) the view reports none, so it is taken here.
    if (watched == m_lstKeys->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_lstKeys->indexAt(mouse->position().toPoint()).isValid())
            lstKeys_DblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- commands ----

void MDI::message(const QString& text)
{
    if (auto box = platform::services().messageBox)
        box->show(this, text, platform::MessageBox::Icon::Information);
}

void MDI::mnuExit_Click()
{
    close();
}
void MDI::cmdExit_Click()
{
    mnuExit_Click();
}
void MDI::mnuOnline_Click()
{
    links::OpenHelpPage();
}
void MDI::mnuVisit_Click()
{
    links::OpenHomePage();
}
void MDI::mnuUpdateSoftware_Click()
{
    links::OpenDownloadPage();
}
void MDI::mnuDonate_Click()
{
    links::OpenDonatePage();
}
void MDI::mnuMakeMoney_Click()
{
    links::OpenFullBrandPage();
}
void MDI::cmdDonate_Click()
{
    links::OpenDonatePage();
}
void MDI::lblCobrand_Click()
{
    links::OpenCoBrandPage();
}
void MDI::lblFullBrand_Click()
{
    links::OpenFullBrandPage();
}
void MDI::Label61_Click()
{
    links::OpenHomePage();
}
void MDI::Label4_Click()
{
    links::OpenHomePage();
}

void MDI::mnuAbout_Click()
{
    QPointer<extra::frmAbout> about = new extra::frmAbout(this);
    about->exec();
    delete about.data();
}

} // namespace mainwindow
