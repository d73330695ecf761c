#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace extra {

class LinkLabel;

// The About window, shown modal by the main window. OK, Enter, Escape and the close box close
// it; the caller owns it (its parent deletes it, or the caller may once exec() has returned).
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

private:
    void cmdOK_Click();
    void lblHomePage_Click();
    void lblCoBrand_Click();

    QLabel* m_picture1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label1 = nullptr;
    LinkLabel* m_lblHomePage = nullptr;
    QLabel* m_label3 = nullptr;
    LinkLabel* m_lblCoBrand = nullptr;
    QFrame* m_line1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
};

} // namespace extra
