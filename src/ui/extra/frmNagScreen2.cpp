#include "ui/extra/frmNagScreen2.h"

#include "common/Configured.h"
#include "common/Text.h"
#include "links/Links.h"
#include "links/modTellAFriend.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Icons.h"
#include "startup/modHelp.h"
#include "ui/extra/LinkLabel.h"
#include "ui/extra/WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

namespace extra {
namespace {

using common::TrimBlanks;

const QString kNamePlaceholder = QStringLiteral("Your Name");
const QString kEmailPlaceholder = QStringLiteral("Your Email Address");
const QString kFriendNamePlaceholder = QStringLiteral("Friend's Name");
const QString kFriendEmailPlaceholder = QStringLiteral("Friend's Email Address");
const QString kMessagePlaceholder = QStringLiteral("Your Message");

const QColor kFrameBlue(0, 0, 128);

QString label3Text()
{
    return QStringLiteral(
               "If you have enjoyed this software you will surely be interested in our other Velquor "
               "Softwares. From a single software, we have now grown to become the world\u2019s largest "
               "resource of velquor softwares. Be it astrology, psychic, tarot, numerology or occult, we "
               "have programs in all fields thus giving our users a wide choice depending on their "
               "interests.") +
           QString(61, QLatin1Char(' ')) +
           QStringLiteral(
               "All the programs in the Velquor Softwares suite are simple and easy to use. They are not "
               "only fun to use but also very informative. Try them out today and share your experience "
               "with your friends and family. ");
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text, double left, double top)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QLatin1String(name));
    // Every font inside a frame states its weight, or it would take the frame caption's bold.
    box->setFont(withStyle(platform::dialogFont(), false));
    box->setPalette(QApplication::palette(box)); // not the frame's colours
    placeTwips(box, left, top, 3375, 285);
    return box;
}

QGroupBox* blueFrame(QWidget* parent, const char* name, const QString& caption)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFont(withStyle(platform::verdanaFont(9.75), true));
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, kFrameBlue);
    palette.setColor(QPalette::WindowText, Qt::white);
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    return frame;
}

} // namespace

frmNagScreen2::frmNagScreen2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmNagScreen2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kWindowCaption);
    setWindowIcon(platform::programIcon());
    setFixedSize(platform::twipsSize(11115, 4725));
    setFont(platform::dialogFont());
    setColours(this, palette().color(QPalette::WindowText), Qt::white);

    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    placeTwips(m_picture1, 360, 120, 540, 540);
    m_picture1->setPixmap(platform::programIcon().pixmap(m_picture1->size()));

    m_label1 = new QLabel(QStringLiteral("Zorvik Astrology Dictionary v1.80"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setFont(platform::dialogFont(18));
    placeTwips(m_label1, 1080, 240, 4740, 435);

    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setTextFormat(Qt::PlainText);
    m_label2->setWordWrap(true);
    m_label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label2->setFont(withStyle(platform::verdanaFont(9.75), true));
    placeTwips(m_label2, 120, 840, 6975, 1095);

    m_check1 = new QCheckBox(
        QStringLiteral("Click Here To Visit ") + common::homeSiteHostShown() + QStringLiteral(" Now"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setFont(platform::verdanaFont(14.25));
    setColours(m_check1, QColor(0, 0, 192));
    m_check1->setCursor(Qt::PointingHandCursor);
    placeTwips(m_check1, 30, 2040, 7185, 555);

    m_cmdClose = new QPushButton(QStringLiteral("E&xit"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    placeTwips(m_cmdClose, 6000, 2760, 1245, 375);

    buildReferAFriendFrame();
    buildDownloadFrame();

    // Exit first, so it has the focus when the window opens; then the frame's own order.
    setTabOrder(m_cmdClose, m_txtName);
    setTabOrder(m_txtName, m_cmdSubmit);
    setTabOrder(m_cmdSubmit, m_txtEmail);
    setTabOrder(m_txtEmail, m_txtFriendEmail);
    setTabOrder(m_txtFriendEmail, m_txtFriendName);
    setTabOrder(m_txtFriendName, m_txtMessage);
    setTabOrder(m_txtMessage, m_check1);
    m_cmdClose->setFocus();
    enterPressesFocusedButton(this);

    for (QWidget* field : {static_cast<QWidget*>(m_txtName), static_cast<QWidget*>(m_txtEmail),
                           static_cast<QWidget*>(m_txtFriendName), static_cast<QWidget*>(m_txtFriendEmail),
                           static_cast<QWidget*>(m_txtMessage)})
        field->installEventFilter(this);

    connect(m_check1, &QCheckBox::toggled, this, &frmNagScreen2::Check1_Click);
    connect(m_lblGoToHome, &LinkLabel::clicked, this, &frmNagScreen2::lblGoToHome_Click);
    connect(m_cmdClose, &QPushButton::clicked, this, &frmNagScreen2::cmdClose_Click);
    connect(m_cmdSubmit, &QPushButton::clicked, this, &frmNagScreen2::cmdSubmit_Click);

    Form_Load();
    fitLabelsToText(this);
    centreOnScreen(this);
}

void frmNagScreen2::buildReferAFriendFrame()
{
    m_frame2 = blueFrame(this, "Frame2", QStringLiteral("Refer A Friend"));
    placeTwips(m_frame2, 120, 3240, 7065, 1455);

    m_txtName = textBox(m_frame2, "txtName", kNamePlaceholder, 85, 360);
    m_txtEmail = textBox(m_frame2, "txtEmail", kEmailPlaceholder, 3600, 360);
    m_txtFriendName = textBox(m_frame2, "txtFriendName", kFriendNamePlaceholder, 85, 720);
    m_txtFriendEmail = textBox(m_frame2, "txtFriendEmail", kFriendEmailPlaceholder, 3600, 720);

    m_cmdSubmit = new QPushButton(QStringLiteral("Refer A Friend &Now"), m_frame2);
    m_cmdSubmit->setObjectName(QStringLiteral("cmdSubmit"));
    m_cmdSubmit->setFont(withStyle(platform::verdanaFont(8.25), true));
    m_cmdSubmit->setPalette(QApplication::palette(m_cmdSubmit));
    placeTwips(m_cmdSubmit, 1920, 1080, 3375, 285);

    // Beyond the frame's visible part: the user does not see it, and it is still submitted.
    m_txtMessage = new QPlainTextEdit(m_frame2);
    m_txtMessage->setObjectName(QStringLiteral("txtMessage"));
    m_txtMessage->setFont(withStyle(platform::dialogFont(), false));
    m_txtMessage->setPalette(QApplication::palette(m_txtMessage));
    m_txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtMessage->setTabChangesFocus(true);
    placeTwips(m_txtMessage, 4800, 3600, 1815, 495);
    setMessageText(kMessagePlaceholder + QStringLiteral("\r\n"));
}

void frmNagScreen2::buildDownloadFrame()
{
    m_frame6 = blueFrame(this, "Frame6", QStringLiteral("Download Velquor Softwares"));
    placeTwips(m_frame6, 7320, 120, 3735, 4575);

    m_label3 = new QLabel(label3Text(), m_frame6);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setTextFormat(Qt::PlainText);
    m_label3->setWordWrap(true);
    m_label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label3->setFont(withStyle(platform::verdanaFont(9), false));
    setColours(m_label3, Qt::white);
    placeTwips(m_label3, 120, 360, 3495, 3855);

    m_lblGoToHome = new LinkLabel(QStringLiteral("Click Here To Visit Velquor Softwares"), m_frame6);
    m_lblGoToHome->setObjectName(QStringLiteral("lblGoToHome"));
    m_lblGoToHome->setFont(withStyle(platform::verdanaFont(9), true, true));
    setColours(m_lblGoToHome, QColor(255, 255, 0));
    placeTwips(m_lblGoToHome, 75, 4250, 3585, 210);
}

int frmNagScreen2::supportMessageNumber(quint32 seed)
{
    QRandomGenerator generator(seed);
    const double r = generator.generateDouble(); // [0, 1)
    return static_cast<int>(r * 4);
}

QString frmNagScreen2::supportMessage(int number)
{
    const QString site = common::configured(&config::Configuration::CommunitySiteName);
    switch (number) {
    case 0:
        return QStringLiteral(
                   "Velquor Softwares, such as this can be created and maintained only with your support. "
                   "The best way to support Velquor is to visit ") +
               site +
               QStringLiteral(
                   " regularly and take part in the discussions and other activities on the board.");
    case 1:
        return QStringLiteral("Visit ") + site + QStringLiteral(" regularly. Support ") + site +
               QStringLiteral(
                   " by taking part in the discussions and other activities. These softwares cannot be "
                   "supported and maintained, without you regularly visiting ") +
               site;
    case 2:
        return site + QStringLiteral(" is a FREE online discussion forum for all things mystic. To help ") +
               site + QStringLiteral(" develop and maintain this software visit Velquor regularly.");
    default:
        return site + QStringLiteral(" needs your help. All you need to do is visit ") + site +
               QStringLiteral(" regularly and take part in the various discussions and activites to help us "
                              "maintain and develop more Velquor Softwares.");
    }
}

void frmNagScreen2::Form_Load()
{
    m_label2->setText(supportMessage(supportMessageNumber(platform::services().clock->seed())));
    // Above every other window, those of other programs included.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void frmNagScreen2::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmNagScreen2::Form_Unload()
{
    startup::CloseAllAndEnd();
}

void frmNagScreen2::Check1_Click()
{
    // Unticking below raises this handler again, with the box unticked: nothing more happens.
    if (m_check1->isChecked()) {
        m_check1->setChecked(false);
        links::OpenHomePage();
    }
}

void frmNagScreen2::lblGoToHome_Click()
{
    links::OpenSoftwareSite();
}

void frmNagScreen2::cmdClose_Click()
{
    startup::CloseAllAndEnd();
}

void frmNagScreen2::cmdSubmit_Click()
{
    namespace taf = links::modTellAFriend;
    taf::ReferrerName = TrimBlanks(m_txtName->text());
    taf::ReferrerEmail = TrimBlanks(m_txtEmail->text());
    taf::ReferralMessage = TrimBlanks(messageText());
    taf::FriendName = TrimBlanks(m_txtFriendName->text());
    taf::FriendEmail = TrimBlanks(m_txtFriendEmail->text());

    auto critical = [this](const QString& text) {
        platform::services().messageBox->show(this, text, platform::MessageBox::Icon::Critical);
    };
    if (taf::ReferrerEmail == taf::FriendEmail) {
        critical(QStringLiteral("Please Enter Distinct Email Addresses"));
        return;
    }
    if (!taf::ReferrerEmail.contains(QLatin1Char('@')) || !taf::FriendEmail.contains(QLatin1Char('@'))) {
        critical(QStringLiteral("Please Enter Proper Email Address"));
        return;
    }
    if (!taf::ReferrerEmail.contains(QLatin1Char('.')) || !taf::FriendEmail.contains(QLatin1Char('.'))) {
        critical(QStringLiteral("Please Enter Proper Email Address"));
        return;
    }
    taf::SubmitReferral(this);
}

void frmNagScreen2::clearPlaceholder(QLineEdit* field, const QString& placeholder)
{
    if (TrimBlanks(field->text()) == placeholder)
        field->clear();
}

void frmNagScreen2::restorePlaceholder(QLineEdit* field, const QString& placeholder)
{
    if (TrimBlanks(field->text()).isEmpty())
        field->setText(placeholder);
}

void frmNagScreen2::txtName_GotFocus()
{
    clearPlaceholder(m_txtName, kNamePlaceholder);
}
void frmNagScreen2::txtEmail_GotFocus()
{
    clearPlaceholder(m_txtEmail, kEmailPlaceholder);
}
void frmNagScreen2::txtFriendName_GotFocus()
{
    clearPlaceholder(m_txtFriendName, kFriendNamePlaceholder);
}
void frmNagScreen2::txtFriendEmail_GotFocus()
{
    clearPlaceholder(m_txtFriendEmail, kFriendEmailPlaceholder);
}
void frmNagScreen2::txtName_LostFocus()
{
    restorePlaceholder(m_txtName, kNamePlaceholder);
}
void frmNagScreen2::txtEmail_LostFocus()
{
    restorePlaceholder(m_txtEmail, kEmailPlaceholder);
}
void frmNagScreen2::txtFriendName_LostFocus()
{
    restorePlaceholder(m_txtFriendName, kFriendNamePlaceholder);
}
void frmNagScreen2::txtFriendEmail_LostFocus()
{
    restorePlaceholder(m_txtFriendEmail, kFriendEmailPlaceholder);
}

void frmNagScreen2::txtMessage_GotFocus()
{
    if (TrimBlanks(messageText()) == kMessagePlaceholder)
        setMessageText(QString());
}

void frmNagScreen2::txtMessage_LostFocus()
{
    if (TrimBlanks(messageText()).isEmpty())
        setMessageText(kMessagePlaceholder);
}

void frmNagScreen2::rejectBlank(QLineEdit* field, int& KeyAscii)
{
    if (KeyAscii != ' ')
        return;
    platform::services().messageBox->show(this, QStringLiteral("Email Address Cannot Contain Space"),
                                          platform::MessageBox::Icon::Critical);
    KeyAscii = 0;
    field->setFocus();
}

void frmNagScreen2::txtEmail_KeyPress(int& KeyAscii)
{
    rejectBlank(m_txtEmail, KeyAscii);
}
void frmNagScreen2::txtFriendEmail_KeyPress(int& KeyAscii)
{
    rejectBlank(m_txtFriendEmail, KeyAscii);
}

QString frmNagScreen2::messageText() const
{
    QString text = m_txtMessage->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void frmNagScreen2::setMessageText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_txtMessage->setPlainText(plain);
}

bool frmNagScreen2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Focus that leaves or returns with the whole window (another program, a message box)
        // does not move between the form's controls.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const bool in = event->type() == QEvent::FocusIn;
            if (watched == m_txtName)
                in ? txtName_GotFocus() : txtName_LostFocus();
            else if (watched == m_txtEmail)
                in ? txtEmail_GotFocus() : txtEmail_LostFocus();
            else if (watched == m_txtFriendName)
                in ? txtFriendName_GotFocus() : txtFriendName_LostFocus();
            else if (watched == m_txtFriendEmail)
                in ? txtFriendEmail_GotFocus() : txtFriendEmail_LostFocus();
            else if (watched == m_txtMessage)
                in ? txtMessage_GotFocus() : txtMessage_LostFocus();
        }
    } else if (event->type() == QEvent::KeyPress && (watched == m_txtEmail || watched == m_txtFriendEmail)) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            int KeyAscii = typed.at(0).unicode();
            if (watched == m_txtEmail)
                txtEmail_KeyPress(KeyAscii);
            else
                txtFriendEmail_KeyPress(KeyAscii);
            if (KeyAscii == 0)
                return true; // the key is discarded
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace extra
