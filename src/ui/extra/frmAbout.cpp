#include "ui/extra/frmAbout.h"

#include "common/Configured.h"
#include "links/Links.h"
#include "platform/Twips.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Icons.h"
#include "ui/extra/LinkLabel.h"
#include "ui/extra/WindowLook.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace extra {
namespace {

const QString kDescription = QStringLiteral(
    "Zorvik Astrology Dictionary Software is a collection of all words possible related to the astrology "
    "realm. This software is an easy reference of words and definitions related to Western and Vedic "
    "Astrology. All rights to this software are held by Zorvik.");

QLabel* whiteLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, bool wraps)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wraps);
    label->setFont(font);
    setColours(label, Qt::white);
    return label;
}

} // namespace

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(kWindowCaption);
    setWindowIcon(platform::programIcon());
    setFixedSize(platform::twipsSize(6825, 3420));
    setColours(this, Qt::white, QColor(255, 128, 0));

    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    placeTwips(m_picture1, 240, 90, 510, 510);
    m_picture1->setPixmap(platform::programIcon().pixmap(m_picture1->size()));

    m_label2 =
        whiteLabel(this, "Label2", kWindowCaption, withStyle(platform::verdanaFont(9.75), true), false);
    placeTwips(m_label2, 1080, 90, 3285, 240);

    m_label1 = whiteLabel(this, "Label1", kDescription, platform::verdanaFont(8.25), true);
    placeTwips(m_label1, 1080, 480, 5655, 1065);

    m_lblHomePage = new LinkLabel(QStringLiteral("Click here to visit ") + common::homeSiteShown(), this);
    m_lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    m_lblHomePage->setFont(withStyle(platform::verdanaFont(8.25), false, true));
    setColours(m_lblHomePage, Qt::white);
    placeTwips(m_lblHomePage, 2640, 1680, 4050, 195);

    m_label3 =
        whiteLabel(this, "Label3",
                   QStringLiteral("Home Business Opportunity. Start your own Internet business and make "
                                  "money online. Get this software fully branded for your website."),
                   withStyle(platform::verdanaFont(8.25), true), true);
    placeTwips(m_label3, 1080, 2040, 5685, 555);

    m_lblCoBrand = new LinkLabel(QStringLiteral("Click here for more details."), this);
    m_lblCoBrand->setObjectName(QStringLiteral("lblCoBrand"));
    m_lblCoBrand->setFont(withStyle(platform::verdanaFont(8.25), false, true));
    setColours(m_lblCoBrand, Qt::white);
    placeTwips(m_lblCoBrand, 4410, 2565, 2355, 195);

    // A black rule, two pixels wide, across the window from (-60, 2910) to (6840, 2910).
    m_line1 = new QFrame(this);
    m_line1->setObjectName(QStringLiteral("Line1"));
    m_line1->setGeometry(platform::twipsToPixels(-60), platform::twipsToPixels(2910) - 1,
                         platform::twipsToPixels(6840) - platform::twipsToPixels(-60), 2);
    setColours(m_line1, Qt::black, Qt::black);

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setFont(platform::dialogFont());
    placeTwips(m_cmdOK, 5400, 3000, 1260, 345);
    m_cmdOK->setDefault(true); // Enter; Escape closes through QDialog::reject, as OK does
    m_cmdOK->setFocus();

    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(m_lblHomePage, &LinkLabel::clicked, this, &frmAbout::lblHomePage_Click);
    connect(m_lblCoBrand, &LinkLabel::clicked, this, &frmAbout::lblCoBrand_Click);

    // Label3's lines may need more height than its place; the link beneath it then moves down with
    // them, keeping above the rule, so that neither covers the other.
    const int label3Bottom = m_label3->y() + m_label3->heightForWidth(m_label3->width());
    if (label3Bottom > m_lblCoBrand->y())
        m_lblCoBrand->move(m_lblCoBrand->x(), std::min(label3Bottom, m_line1->y() - m_lblCoBrand->height()));
    fitLabelsToText(this);

    centreOnScreen(this);
}

void frmAbout::cmdOK_Click()
{
    accept();
}
void frmAbout::lblHomePage_Click()
{
    links::OpenHomePage();
}
void frmAbout::lblCoBrand_Click()
{
    links::OpenFullBrandPage();
}

} // namespace extra
