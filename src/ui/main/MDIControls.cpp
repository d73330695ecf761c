// The main window's controls, menu bar and docked bars, at their initial places.
#include "common/Configured.h"
#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "ui/browser/ToolbarCommands.h"
#include "ui/extra/LinkLabel.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/MDI.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace mainwindow {

using common::configured;
using platform::twipsRect;
using platform::twipsSize;
using platform::twipsToPixels;

namespace {

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void fillWith(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Inside the toolbar a child would otherwise take the bar's own background role.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

// A docked strip with a single sunken border; its controls live in the client inside the border,
// where their positions are measured.
QFrame* makePanel(QWidget* parent, const char* name, QWidget** client)
{
    auto* panel = named(new QFrame(parent), name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    *client = new QWidget(panel);
    (*client)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Client"));
    layout->addWidget(*client);
    return panel;
}

// A label of the toolbar's strip that only shows its text.
QLabel* plainAdvertLabel(QWidget* parent, const char* name, const QString& text, double left, double top,
                         double width, double height)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setGeometry(twipsRect(left, top, width, height));
    label->adjustSize();
    label->move(twipsToPixels(left), twipsToPixels(top));
    return label;
}

} // namespace

void MDI::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    m_mnuUpdate = named(file->addAction(QStringLiteral("&Update")), "mnuUpdate");
    named(file->addSeparator(), "mnuFileSep1");
    m_mnuExit = named(file->addAction(QStringLiteral("E&xit")), "mnuExit");

    QMenu* help = named(bar->addMenu(QStringLiteral("&Help")), "mnuHelp");
    m_mnuOnline = named(help->addAction(QStringLiteral("&Online Help")), "mnuOnline");
    m_mnuVisit = named(help->addAction(QStringLiteral("&Visit Us Online")), "mnuVisit");
    named(help->addSeparator(), "mnuHelpSep1");
    m_mnuUpdateSoftware =
        named(help->addAction(QStringLiteral("Check for Software &Update")), "mnuUpdateSoftware");
    named(help->addSeparator(), "mnuHelpSep2");
    m_mnuAbout = named(help->addAction(QStringLiteral("&About Software")), "mnuAbout");

    // Commands on the bar itself, without a drop-down.
    m_mnuDonate = named(bar->addAction(QStringLiteral("&Donate")), "mnuDonate");
    m_mnuMakeMoney = named(bar->addAction(QStringLiteral("Make Money &Online")), "mnuMakeMoney");
    m_mnuMakeMoney->setEnabled(false); // switched off from the start: shown greyed, never chosen
}

void MDI::buildToolbar()
{
    m_tb = named(new QToolBar(this), "TB");
    m_tb->setMovable(false);
    m_tb->setFloatable(false);
    m_tb->setContextMenuPolicy(Qt::PreventContextMenu);
    m_tb->toggleViewAction()->setVisible(false);
    m_tb->setIconSize(QSize(24, 24));
    m_tb->setFixedHeight(twipsToPixels(540));
    m_tb->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, m_tb);

    // Each button's key and tool tip are the same word; the pictures are the image list IL.
    for (const browser::ToolbarButton& b : browser::toolbarButtons()) {
        const QString key = b.key;
        QAction* button =
            m_tb->addAction(QIcon(QStringLiteral(":/ui/main/icons/%1.svg").arg(b.picture)), QString());
        button->setObjectName(QStringLiteral("TB_") + key);
        button->setData(key);
        button->setToolTip(key);
        if (QWidget* widget = m_tb->widgetForAction(button)) {
            widget->setObjectName(QStringLiteral("TB_") + key + QStringLiteral("_Button"));
            widget->setFixedSize(twipsSize(465, 450));
            fillWith(widget, palette().color(QPalette::Button)); // the strip's labels lie beneath
        }
        connect(button, &QAction::triggered, this, [this, key] { TB_ButtonClick(key); });
    }
    addKeyboardCommands();
    buildAdvertStrip();
}

void MDI::addKeyboardCommands()
{
    // The toolbar's buttons take no focus; the keys a browser uses for them press them instead.
    for (const browser::ToolbarButton& b : browser::toolbarButtons()) {
        if (b.shortcut.isEmpty())
            continue;
        auto* command = new QAction(this);
        command->setShortcut(b.shortcut);
        const QString key = b.key;
        connect(command, &QAction::triggered, this, [this, key] { TB_ButtonClick(key); });
        addAction(command);
    }
    // A page keeps Tab to itself, so F6 moves between the page and the keyword box.
    auto* switchFocus = new QAction(this);
    switchFocus->setObjectName(QStringLiteral("switchPaneFocus"));
    switchFocus->setShortcut(QKeySequence(Qt::Key_F6));
    connect(switchFocus, &QAction::triggered, this, &MDI::switchPaneFocus);
    addAction(switchFocus);
}

void MDI::buildAdvertStrip()
{
    const QString adHere = QStringLiteral("Place you ad here permanently");
    const QString writeTo =
        QStringLiteral("write to ") + configured(&config::Configuration::AdvertisingEmail);
    const QColor buttonFace = palette().color(QPalette::Button);

    // Labels lie beneath the panels and the buttons of the same bar.
    QList<QWidget*> beneath;

    m_label4 =
        named(new extra::LinkLabel(configured(&config::Configuration::SiblingProgramName), m_tb), "Label4");
    m_label4->setGeometry(twipsRect(2400, 300, 6255, 375));
    fillWith(m_label4, QColor(255, 0, 0));
    m_label4->unsetCursor(); // it opens a page when clicked, but does not look like a link
    beneath << m_label4;
    beneath << plainAdvertLabel(m_tb, "Label6", adHere, 0, 0, 2685, 195);
    beneath << plainAdvertLabel(m_tb, "Label5", writeTo, 0, 240, 2625, 195);
    beneath << plainAdvertLabel(m_tb, "Label8", adHere, 22920, 0, 2685, 195);
    beneath << plainAdvertLabel(m_tb, "Label7", writeTo, 22920, 240, 2625, 195);

    auto* picture1 = named(new QWidget(m_tb), "Picture1");
    picture1->setGeometry(twipsRect(2880, 60, 6525, 375));
    fillWith(picture1, buttonFace);
    m_label61 = named(
        new extra::LinkLabel(QStringLiteral("The Most Popular Online Mystic Forum. Best Resource For "
                                            "Everything Mystic. Visit ") +
                                 configured(&config::Configuration::MakerHostName) + QStringLiteral(" Now"),
                             picture1),
        "Label61");
    m_label61->setGeometry(twipsRect(0, -30, 5520, 465));
    m_label61->setAlignment(Qt::AlignCenter);
    m_label61->setWordWrap(true);
    QFont forumFont = platform::verdanaFont();
    forumFont.setUnderline(true);
    m_label61->setFont(forumFont);
    QPalette blue = m_label61->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_label61->setPalette(blue);

    auto* picture2 = named(new QWidget(m_tb), "Picture2");
    picture2->setGeometry(twipsRect(8400, -120, 3015, 615));
    fillWith(picture2, buttonFace);
    plainAdvertLabel(picture2, "Label9", adHere, 0, 160, 2685, 195);
    plainAdvertLabel(picture2, "Label10", writeTo, 0, 380, 2625, 195);

    for (QWidget* label : beneath)
        label->lower();
}

void MDI::buildPanels()
{
    auto* central = named(new QWidget(this), "MDIClient");
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_picTop = makePanel(central, "picTop", &m_picTopClient);
    m_picTop->setFixedHeight(twipsToPixels(645));
    m_picLeft = makePanel(central, "picLeft", &m_picLeftClient);
    m_picLeft->setFixedWidth(twipsToPixels(2925));
    m_picBottom = makePanel(central, "picBottom", &m_picBottomClient);
    m_picBottom->setFixedHeight(twipsToPixels(525));

    m_mdiArea = named(new QMdiArea(central), "mdiArea");
    m_mdiArea->setBackground(palette().button());
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    grid->addWidget(m_picTop, 0, 0, 1, 2);
    grid->addWidget(m_picLeft, 1, 0);
    grid->addWidget(m_mdiArea, 1, 1);
    grid->addWidget(m_picBottom, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);

    m_cmdDonate = named(new QPushButton(QStringLiteral("&Donate"), m_picTopClient), "cmdDonate");
    m_cmdDonate->setGeometry(twipsRect(0, 120, 990, 360));

    buildKeywordPanel(m_picLeftClient);
    buildBottomStrip(m_picBottomClient);
}

void MDI::buildKeywordPanel(QWidget* client)
{
    const QFont verdana = platform::verdanaFont();

    m_optWildCard = named(new QRadioButton(QStringLiteral("Use WildCard (*)"), client), "optWildCard");
    m_optWildCard->setGeometry(twipsRect(90, -30, 2205, 315));
    m_optExact = named(new QRadioButton(QStringLiteral("Exact Search"), client), "optExact");
    m_optExact->setGeometry(twipsRect(90, 255, 2205, 315));
    m_optGoogle = named(new QRadioButton(QStringLiteral("Google Search"), client), "optGoogle");
    m_optGoogle->setGeometry(twipsRect(90, 540, 2205, 315));
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("SearchMode"));
    group->addButton(m_optExact);
    group->addButton(m_optWildCard);
    group->addButton(m_optGoogle);
    m_optExact->setChecked(true);
    // As in a dialog, the group is one stop of the tab order: its selected button.
    const auto keepTabStop = [group] {
        for (QAbstractButton* option : group->buttons())
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    keepTabStop();
    connect(group, &QButtonGroup::buttonToggled, this, keepTabStop);

    m_label1 = named(new QLabel(QStringLiteral("Type in the Key&word to find:"), client), "Label1");
    m_label1->setFont(verdana);
    m_label1->setGeometry(twipsRect(120, 840, 2445, 195));
    m_label1->adjustSize();

    m_txtKey = named(new QLineEdit(client), "txtKey");
    m_txtKey->setGeometry(twipsRect(60, 1110, 2775, 375));
    m_label1->setBuddy(m_txtKey);

    m_cmdSearch = named(new QPushButton(QStringLiteral("&Search"), client), "cmdSearch");
    m_cmdSearch->setFont(verdana);
    m_cmdSearch->setGeometry(twipsRect(60, 1500, 2775, 435));

    m_lstKeys = named(new QTreeView(client), "lstKeys");
    m_lstKeys->setFont(verdana);
    m_lstKeys->setGeometry(twipsRect(60, 1920, 2775, 6225));
    m_lstKeys->setModel(m_keywords);
    m_lstKeys->setRootIsDecorated(false);
    m_lstKeys->setItemsExpandable(false);
    m_lstKeys->setUniformRowHeights(true); // keeps a list of 100,000 entries cheap to lay out
    m_lstKeys->setSortingEnabled(false);
    m_lstKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstKeys->setAllColumnsShowFocus(true);
    m_lstKeys->header()->setStretchLastSection(false);
    m_lstKeys->header()->setSectionsMovable(false);
    m_lstKeys->setColumnWidth(0, twipsToPixels(1440));

    m_cmdDisplay = named(new QPushButton(QStringLiteral("&Display"), client), "cmdDisplay");
    m_cmdDisplay->setFont(verdana);
    m_cmdDisplay->setGeometry(twipsRect(60, 8160, 2775, 435));
}

void MDI::buildBottomStrip(QWidget* client)
{
    QFont linkFont = platform::verdanaFont();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    const QColor buttonFace = palette().color(QPalette::Button);

    // The stored caption doubles its ampersand to show one; a label shows its text as it stands.
    m_lblCobrand = named(
        new extra::LinkLabel(QStringLiteral("Co-brand this software for your site.  Increase loyalty "
                                            "and traffic to your site. Put your site's name &  link "
                                            "here. See \"Help\" for details.    Click Here for more info "
                                            "on co-branding."),
                             client),
        "lblCobrand");
    m_lblFullBrand = named(
        new extra::LinkLabel(QStringLiteral("Home Business Opportunity. Start your own Internet business "
                                            "and make money online. Get this software fully branded "
                                            "for your website. Click here for more details."),
                             client),
        "lblFullBrand");
    for (extra::LinkLabel* label : {m_lblCobrand, m_lblFullBrand}) {
        label->setGeometry(twipsRect(0, 0, 9200, 615));
        label->setFont(linkFont);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        fillWith(label, buttonFace);
        QPalette blue = label->palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        label->setPalette(blue);
    }

    m_cmdExit = named(new QPushButton(QStringLiteral("E&xit"), client), "cmdExit");
    m_cmdExit->setGeometry(twipsRect(0, 70, 990, 360));
    m_cmdExit->raise();
}

void MDI::setTabOrder()
{
    // Increasing tab index: the option group, Display, Search, the list, the box, Donate, Exit.
    const QList<QWidget*> chain = {m_optExact, m_optWildCard, m_optGoogle, m_cmdDisplay, m_cmdSearch,
                                   m_lstKeys,  m_txtKey,      m_cmdDonate, m_cmdExit};
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    for (QToolButton* button : m_tb->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
}

QList<QWidget*> MDI::tabStops() const
{
    QRadioButton* option = m_optGoogle->isChecked()     ? m_optGoogle
                           : m_optWildCard->isChecked() ? m_optWildCard
                                                        : m_optExact;
    return {option, m_cmdDisplay, m_cmdSearch, m_lstKeys, m_txtKey, m_cmdDonate, m_cmdExit};
}

bool MDI::focusNextPrevChild(bool next)
{
    // Tab walks the window's own controls and wraps from Exit to the option group; the page keeps
    // Tab to itself and is reached with F6 or a click. A control Tab does not stop at (a toolbar
    // button, the pane's frame) leads to the first or last stop.
    const QList<QWidget*> stops = tabStops();
    const auto at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    qsizetype to = next ? 0 : count - 1;
    if (at >= 0)
        to = (at + (next ? 1 : count - 1)) % count;
    for (qsizetype tried = 0; tried < count; ++tried) {
        QWidget* stop = stops[to];
        if (stop->isVisible() && stop->isEnabled()) {
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        to = (to + (next ? 1 : count - 1)) % count;
    }
    return QMainWindow::focusNextPrevChild(next);
}

} // namespace mainwindow
