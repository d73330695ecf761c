#include "ui/main/frmPB.h"

#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Icons.h"
#include "ui/extra/WindowLook.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace mainwindow {

using platform::twipsRect;

frmPB::frmPB(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPB"));
    setWindowTitle(extra::kWindowCaption);
    setWindowIcon(platform::programIcon());
    setFont(platform::verdanaFont());
    setFixedSize(platform::twipsSize(5925, 1305));

    m_label1 = new QLabel(QStringLiteral("Please wait while Dictionary is Updating ...."), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twipsRect(1110, 240, 3690, 195));
    m_label1->adjustSize();

    m_pb = new QProgressBar(this);
    m_pb->setObjectName(QStringLiteral("PB"));
    m_pb->setOrientation(Qt::Horizontal);
    m_pb->setMinimum(0);
    m_pb->setValue(0);
    m_pb->setTextVisible(false);
    m_pb->setGeometry(twipsRect(195, 720, 5520, 300));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &frmPB::Timer1_Timer);

    // Kept for its caption only; it stays hidden, below the client area, and does nothing.
    m_cmdPB = new QPushButton(this);
    m_cmdPB->setObjectName(QStringLiteral("cmdPB"));
    m_cmdPB->setGeometry(twipsRect(1920, 1920, 1605, 375));
    m_cmdPB->hide();
    connect(m_cmdPB, &QPushButton::clicked, this, &frmPB::cmdPB_Click);

    Form_Load();
}

void frmPB::Form_Load()
{
    m_cmdPB->setText(QStringLiteral("Show Progress"));
    m_limit = 50;
    m_pb->setMaximum(m_limit);
    m_pb->hide();
    m_timer->stop();
    m_timer->setInterval(100);
    m_pb->show();
    m_timer->start();
}

void frmPB::Timer1_Timer()
{
    if (m_counter == m_limit) {
        m_timer->stop();
        m_counter = 0;
        m_pb->hide();
        close();
        return;
    }
    ++m_counter;
    m_pb->setValue(m_counter);
}

void frmPB::showEvent(QShowEvent* event)
{
    extra::centreOnScreen(this);
    QDialog::showEvent(event);
}

void frmPB::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    QDialog::closeEvent(event);
}

void frmPB::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape does not end the wait, only the ticks and the close
    // box do.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mainwindow
