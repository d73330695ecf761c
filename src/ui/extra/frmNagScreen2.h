#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace extra {

class LinkLabel;

// The closing screen: the last window of a run, kept above every other window. Its exit button
// and its close box end the process through CloseAllAndEnd. It deletes itself when closed.
class frmNagScreen2 : public QWidget {
    Q_OBJECT
public:
    explicit frmNagScreen2(QWidget* parent = nullptr);

    // The support message shown for a seed of the clock (0 to 3), and its text.
    static int supportMessageNumber(quint32 seed);
    static QString supportMessage(int number);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReferAFriendFrame();
    void buildDownloadFrame();

    void Form_Load();
    void Form_Unload();
    void Check1_Click();
    void lblGoToHome_Click();
    void cmdClose_Click();
    void cmdSubmit_Click();
    void txtName_GotFocus();
    void txtEmail_GotFocus();
    void txtFriendName_GotFocus();
    void txtFriendEmail_GotFocus();
    void txtMessage_GotFocus();
    void txtName_LostFocus();
    void txtEmail_LostFocus();
    void txtFriendName_LostFocus();
    void txtFriendEmail_LostFocus();
    void txtMessage_LostFocus();
    // KeyAscii is the typed character's code; setting it to 0 discards the key.
    void txtEmail_KeyPress(int& KeyAscii);
    void txtFriendEmail_KeyPress(int& KeyAscii);

    void rejectBlank(QLineEdit* field, int& KeyAscii);
    void clearPlaceholder(QLineEdit* field, const QString& placeholder);
    void restorePlaceholder(QLineEdit* field, const QString& placeholder);
    // The message box's text as the form reads and writes it: lines end in CR LF.
    QString messageText() const;
    void setMessageText(const QString& text);

    QLabel* m_picture1 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_txtName = nullptr;
    QLineEdit* m_txtEmail = nullptr;
    QLineEdit* m_txtFriendName = nullptr;
    QLineEdit* m_txtFriendEmail = nullptr;
    QPushButton* m_cmdSubmit = nullptr;
    QPlainTextEdit* m_txtMessage = nullptr;
    QGroupBox* m_frame6 = nullptr;
    QLabel* m_label3 = nullptr;
    LinkLabel* m_lblGoToHome = nullptr;
};

} // namespace extra
