#include "config/Configuration.h"
#include "platform/Twips.h"
#include "support/FakeServices.h"
#include "support/TextFit.h"
#include "ui/extra/frmAbout.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLooksAsDesigned();
    void controls_data();
    void controls();
    void linksOpenAndLeaveTheWindowOpen_data();
    void linksOpenAndLeaveTheWindowOpen();
    void okEnterAndEscapeClose_data();
    void okEnterAndEscapeClose();
    void textsShowWhole_data();
    void textsShowWhole();

private:
    std::unique_ptr<fakes::FakeServices> m_fakes;
    QPointer<extra::frmAbout> m_about;
};

void AboutTest::init()
{
    m_fakes = std::make_unique<fakes::FakeServices>();
    auto c = config::Configuration::defaults("/nowhere");
    c.HomeSiteAddress = "https://home.test/";
    c.FullBrandPageAddress = "https://home.test/full-brand.html";
    config::set(c);
    m_about = new extra::frmAbout();
}

void AboutTest::cleanup()
{
    delete m_about;
    QVERIFY(fakes::leftoverTopLevelWidgets().isEmpty());
    m_fakes.reset();
}

void AboutTest::windowLooksAsDesigned()
{
    QCOMPARE(m_about->windowTitle(), QString("Zorvik Astrology Dictionary v1.80"));
    QCOMPARE(m_about->size(), platform::twipsSize(6825, 3420));
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize()); // fixed size
    QCOMPARE(m_about->palette().color(QPalette::Window), QColor(255, 128, 0));
    QVERIFY(m_about->autoFillBackground());
    const auto flags = m_about->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    const QRect screen = m_about->screen()->availableGeometry();
    QVERIFY(qAbs(m_about->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(m_about->geometry().center().y() - screen.center().y()) <= 1);

    auto* picture = m_about->findChild<QLabel*>("Picture1");
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->geometry(), platform::twipsRect(240, 90, 510, 510));

    auto* line = m_about->findChild<QWidget*>("Line1");
    QVERIFY(line);
    QCOMPARE(line->height(), 2);
    QCOMPARE(line->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(line->x() <= 0 && line->geometry().right() >= m_about->width() - 1);

    auto* ok = m_about->findChild<QPushButton*>("cmdOK");
    QVERIFY(ok && ok->isDefault());
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(ok->geometry(), platform::twipsRect(5400, 3000, 1260, 345));
}

void AboutTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("link");

    QTest::newRow("Label2") << "Label2" << platform::twipsRect(1080, 90, 3285, 240)
                            << "Zorvik Astrology Dictionary v1.80" << 9.75 << true << false;
    QTest::newRow("Label1")
        << "Label1" << platform::twipsRect(1080, 480, 5655, 1065)
        << "Zorvik Astrology Dictionary Software is a collection of all words possible related "
           "to the astrology realm. This software is an easy reference of words and definitions "
           "related to Western and Vedic Astrology. All rights to this software are held by "
           "Zorvik."
        << 8.25 << false << false;
    QTest::newRow("lblHomePage") << "lblHomePage" << platform::twipsRect(2640, 1680, 4050, 195)
                                 << "Click here to visit https://home.test/" << 8.25 << false << true;
    QTest::newRow("Label3")
        << "Label3" << platform::twipsRect(1080, 2040, 5685, 555)
        << "Home Business Opportunity. Start your own Internet business and make money online. "
           "Get this software fully branded for your website."
        << 8.25 << true << false;
    QTest::newRow("lblCoBrand") << "lblCoBrand" << platform::twipsRect(4410, 2565, 2355, 195)
                                << "Click here for more details." << 8.25 << false << true;
}

void AboutTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, link);

    auto* label = m_about->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Labels may grow (one-line ones to the right, wrapping ones downward) for a wider font, and the
    // link under Label3 moves down with it.
    QCOMPARE(label->x(), place.x());
    QVERIFY(label->y() >= place.y() && label->y() <= place.y() + platform::twipsToPixels(150));
    QVERIFY(label->height() >= place.height());
    QVERIFY(label->width() >= place.width());
    QCOMPARE(label->font().pointSizeF(), points);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().underline(), link);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AboutTest::linksOpenAndLeaveTheWindowOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("lblHomePage") << "lblHomePage"
                                 << "https://home.test/";
    QTest::newRow("lblCoBrand") << "lblCoBrand"
                                << "https://home.test/full-brand.html";
}

void AboutTest::linksOpenAndLeaveTheWindowOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    m_about->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    auto* label = m_about->findChild<QLabel*>(name);
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_fakes->addressOpener->addresses, (QStringList{address, address}));
    QVERIFY(m_about->isVisible());
    QVERIFY(m_about->isModal());
    // Pressing and dragging off the label is not a click.
    QTest::mousePress(label, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(m_fakes->addressOpener->addresses.size(), 2);
}

void AboutTest::okEnterAndEscapeClose_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("OK clicked") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Escape") << 2;
}

void AboutTest::okEnterAndEscapeClose()
{
    QFETCH(int, way);
    m_about->open();
    m_about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_about));
    if (way == 0)
        QTest::mouseClick(m_about->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    else
        QTest::keyClick(m_about, way == 1 ? Qt::Key_Return : Qt::Key_Escape);
    QTRY_VERIFY(!m_about->isVisible());
    QVERIFY(m_fakes->addressOpener->addresses.isEmpty());
}

void AboutTest::textsShowWhole_data()
{
    QTest::addColumn<QString>("home");
    QTest::newRow("a web home page") << "https://home.test/";
    QTest::newRow("the shipped start page") << "file:///usr/lib/zorvik-astrology-dictionary/start.html";
}

void AboutTest::textsShowWhole()
{
    QFETCH(QString, home);
    auto c = config::current();
    c.HomeSiteAddress = home.toStdString();
    config::set(c);
    delete m_about;
    m_about = new extra::frmAbout();
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    const QStringList clipped = fakes::clippedTexts(m_about);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    // The rule runs from outside the window's left edge to its right one, under no control.
    const QStringList overlapping = fakes::overlappingControls(m_about);
    QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join(QLatin1Char('\n'))));
}

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
