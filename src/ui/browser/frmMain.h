#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QWebEngineView;

namespace browser {

// What the browser pane reads of the main window that holds it.
class PaneHost {
public:
    virtual ~PaneHost() = default;
    virtual QSize outerSizeTwips() const = 0; // the whole main window, frame and menu included
    virtual double picLeftWidthTwips() const = 0;
    virtual double picTopHeightTwips() const = 0;
    virtual double picBottomHeightTwips() const = 0;
    virtual double tbHeightTwips() const = 0;
    virtual QString keywordBoxText() const = 0;
};

// The browser pane: an embedded browser, or the offline notice in its place.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(PaneHost& host, QWidget* parent = nullptr);
    ~frmMain() override;

    // The load step: lays the pane out, then shows the first page or the offline notice.
    void Form_Load();
    // The layout routine, run by the load step and on every resize of the pane.
    void Form_Resize();

    // Hands an address to the browser; returns at once.
    void navigate(const QString& address);
    // The toolbar's commands, by button key (ToolbarCommands.h); a key that names none does nothing.
    void TB_ButtonClick(const QString& key);

    QWebEngineView* WB() const { return m_wb; }
    QLabel* lblCaption() const { return m_lblCaption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void WB_LoadFinished(bool ok);
    // Load step 2.3: the search-form page, submitted with the keyword box text once it is loaded.
    void showSearchForm();
    // What Form_Resize sizes: the frameless MDI subwindow that holds the pane, else the pane.
    QWidget* frameWidget();

    PaneHost& m_host;
    QWebEngineView* m_wb = nullptr;
    QLabel* m_lblCaption = nullptr;
    // The term the search-form page submits when it has loaded; cleared by any later request.
    bool m_submitFormOnLoad = false;
    QString m_formTerm;
};

} // namespace browser
