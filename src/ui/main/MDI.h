#pragma once

#include "ui/browser/frmMain.h"
#include "ui/main/ResizeLayout.h"

#include <QMainWindow>
#include <QPointer>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeView;

namespace extra {
class LinkLabel;
}

namespace dictionary {
class DictionaryTable;
}

namespace mainwindow {

class KeywordListModel;

// The main window: menu bar, toolbar with its advert strip, the top, left and bottom strips, and
// the child area that holds the browser pane.
class MDI : public QMainWindow, public browser::PaneHost {
    Q_OBJECT
public:
    enum class SearchMode { Exact, WildCard, Google };

    explicit MDI(QWidget* parent = nullptr);
    ~MDI() override;

    // Load step: connection check, keyword list, column width. Runs before the pane is created.
    void MDIForm_Load();
    // Applies the resize rule to the current outer size.
    void MDIForm_Resize();
    // Close step: shows the closing screen; never cancels.
    void MDIForm_Unload();

    // Appends one entry per dictionary row with a Key, in row order; does not clear first.
    void FillKeywordList();

    // The browser pane, created (and loaded) first when it does not exist.
    browser::frmMain& pane();
    browser::frmMain* existingPane() const { return m_pane; }
    // Shows the pane and brings it to the front, creating it first when needed.
    void showPane();

    SearchMode searchMode() const;
    KeywordListModel& keywordModel() const { return *m_keywords; }

    // browser::PaneHost
    QSize outerSizeTwips() const override;
    double picLeftWidthTwips() const override;
    double picTopHeightTwips() const override;
    double picBottomHeightTwips() const override;
    double tbHeightTwips() const override;
    QString keywordBoxText() const override;

    // Menu, strip and advert commands.
    void mnuUpdate_Click();
    void mnuExit_Click();
    void mnuOnline_Click();
    void mnuVisit_Click();
    void mnuUpdateSoftware_Click();
    void mnuAbout_Click();
    void mnuDonate_Click();
    void mnuMakeMoney_Click();
    void cmdDonate_Click();
    void cmdExit_Click();
    void lblCobrand_Click();
    void lblFullBrand_Click();
    void Label61_Click();
    void Label4_Click();
    void TB_ButtonClick(const QString& key);

    // Keyword panel commands.
    void txtKey_Change();
    void txtKey_KeyPress(int keyAscii);
    void lstKeys_Click();
    void lstKeys_DblClick();
    void cmdSearch_Click();
    void cmdDisplay_Click();
    void optExact_Click();
    void optWildCard_Click();
    void optGoogle_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenu();
    void buildToolbar();
    void buildAdvertStrip();
    void addKeyboardCommands();
    void switchPaneFocus();
    void buildPanels();
    void buildKeywordPanel(QWidget* client);
    void buildBottomStrip(QWidget* client);
    void setTabOrder();
    // The controls Tab walks, in order: the option group's selected button first.
    QList<QWidget*> tabStops() const;
    void connectCommands();

    // FillKeywordList's work; returns why the dictionary could not be read, or the empty text.
    QString appendDictionaryKeys();
    ResizeRects currentRects() const;
    void applyRects(const ResizeRects& rects);

    void message(const QString& text);
    void updateFailed(const QString& reason);
    std::optional<QString> selectedEntryText() const;
    void copySelectionIntoBox();
    void searchDictionary(SearchMode mode, bool clearWithoutRows);
    static void lookUpLink(dictionary::DictionaryTable& table, const QString& term);
    // Shows the not-found message when the list is empty; true when it did.
    bool reportedNotFound();
    // The end of Display and of a double-click: the pane sent to PendingAddress and shown.
    void showPendingDefinition();

    KeywordListModel* m_keywords = nullptr;
    QPointer<browser::frmMain> m_pane;
    QPointer<QMdiSubWindow> m_paneWindow;
    // True until the window first leaves the maximized state it starts in.
    bool m_followsStartSize = true;
    bool m_unloaded = false;

    QToolBar* m_tb = nullptr;
    QFrame* m_picTop = nullptr;
    QFrame* m_picLeft = nullptr;
    QFrame* m_picBottom = nullptr;
    QWidget* m_picTopClient = nullptr;
    QWidget* m_picLeftClient = nullptr;
    QWidget* m_picBottomClient = nullptr;
    QMdiArea* m_mdiArea = nullptr;

    QRadioButton* m_optWildCard = nullptr;
    QRadioButton* m_optExact = nullptr;
    QRadioButton* m_optGoogle = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_txtKey = nullptr;
    QPushButton* m_cmdSearch = nullptr;
    QTreeView* m_lstKeys = nullptr;
    QPushButton* m_cmdDisplay = nullptr;
    QPushButton* m_cmdDonate = nullptr;
    QPushButton* m_cmdExit = nullptr;
    extra::LinkLabel* m_lblCobrand = nullptr;
    extra::LinkLabel* m_lblFullBrand = nullptr;
    extra::LinkLabel* m_label61 = nullptr;
    extra::LinkLabel* m_label4 = nullptr;

    QAction* m_mnuUpdate = nullptr;
    QAction* m_mnuExit = nullptr;
    QAction* m_mnuOnline = nullptr;
    QAction* m_mnuVisit = nullptr;
    QAction* m_mnuUpdateSoftware = nullptr;
    QAction* m_mnuAbout = nullptr;
    QAction* m_mnuDonate = nullptr;
    QAction* m_mnuMakeMoney = nullptr;
};

} // namespace mainwindow
