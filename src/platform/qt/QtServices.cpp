#include "platform/qt/QtServices.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// --- Message box -----------------------------------------------------------------------------

std::unique_ptr<QMessageBox> QtMessageBox::build(QWidget* parent, const QString& text, Icon icon,
                                                 Buttons buttons)
{
    // Texts break lines with a carriage return alone; Qt's label breaks only on a line feed.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(kProgramTitle);
    box->setTextFormat(Qt::PlainText);
    box->setText(shown);
    box->setIcon(icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Information);
    box->setWindowModality(Qt::ApplicationModal);
    if (buttons == Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    // A box without an owner comes at start-up (a second copy, the update reminder), when no window
    // of this copy is there to keep it in view and another copy's closing screen may be topmost:
    // it stays above the other windows.
    if (!parent)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A short text would make the box narrower than its caption, which the title bar then cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(
            new QSpacerItem(captionWidth(box->font()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

int QtMessageBox::captionWidth(const QFont& font)
{
    // The title bar's font is the window manager's: take the box's font in bold, and room for the
    // window icon and the title bar's buttons beside it.
    QFont bold = font;
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(kProgramTitle);
    return title + 6 * QFontMetrics(bold).height();
}

MessageBox::Answer QtMessageBox::show(QWidget* parent, const QString& text, Icon icon, Buttons buttons)
{
    auto box = build(parent, text, icon, buttons);
    const int result = box->exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// --- File chooser ----------------------------------------------------------------------------

QString QtFileChooser::chooseFileToOpen(QWidget* parent)
{
    const QString chosen = QFileDialog::getOpenFileName(parent);
    return chosen.isNull() ? QString(QLatin1String("")) : chosen;
}

// --- Address opener --------------------------------------------------------------------------

void QtAddressOpener::open(const QString& address)
{
    // The desktop's opener (xdg-open) takes the address alone. The Windows shell's verb and
    // working folder have no meaning on Linux, so neither is passed.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

// --- Connection state ------------------------------------------------------------------------

namespace {

constexpr unsigned kRouteUp = 0x0001;     // RTF_UP
constexpr unsigned kRouteReject = 0x0200; // RTF_REJECT: an "unreachable" route

bool interfaceIsUp(const QByteArray& state)
{
    // Point-to-point links (VPN tunnels, PPP) report "unknown" while they carry traffic.
    const QByteArray s = state.trimmed();
    return s == "up" || s == "unknown";
}

} // namespace

bool hasDefaultRoute(const QByteArray& routeTable, const QByteArray& ipv6RouteTable,
                     const std::function<QByteArray(const QByteArray&)>& operstate)
{
    // /proc/net/route: a heading, then "Iface Destination Gateway Flags ..." in hexadecimal.
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool okDestination = false, okFlags = false, okMask = false;
        const unsigned destination = f[1].toUInt(&okDestination, 16);
        const unsigned flags = f[3].toUInt(&okFlags, 16);
        const unsigned mask = f[7].toUInt(&okMask, 16);
        if (okDestination && okFlags && okMask && destination == 0 && mask == 0 && (flags & kRouteUp) &&
            !(flags & kRouteReject) && f[0] != "lo" && interfaceIsUp(operstate(f[0])))
            return true;
    }
    // /proc/net/ipv6_route: "destination prefix-length source prefix nexthop metric refcount use
    // flags interface", no heading.
    for (const QByteArray& line : ipv6RouteTable.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10)
            continue;
        bool okFlags = false;
        const unsigned flags = f[8].toUInt(&okFlags, 16);
        if (okFlags && f[0] == QByteArray(32, '0') && f[1] == "00" && (flags & kRouteUp) &&
            !(flags & kRouteReject) && f[9] != "lo" && interfaceIsUp(operstate(f[9])))
            return true;
    }
    return false;
}

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

} // namespace

bool QtConnectionState::isOnline()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        switch (QNetworkInformation::instance()->reachability()) {
        // Site: a default route, though the backend's own check of the wider internet failed;
        // the same test as the kernel fallback below.
        case QNetworkInformation::Reachability::Online:
        case QNetworkInformation::Reachability::Site:
            return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
            return false;
        case QNetworkInformation::Reachability::Unknown:
            break; // the backend cannot tell: ask the kernel
        }
    }
    return hasDefaultRoute(
        readSmallFile(QStringLiteral("/proc/net/route")),
        readSmallFile(QStringLiteral("/proc/net/ipv6_route")), [](const QByteArray& name) {
            if (name.contains('/') || name.startsWith('.'))
                return QByteArray();
            return readSmallFile(
                QStringLiteral("/sys/class/net/%1/operstate").arg(QString::fromLatin1(name)));
        });
}

// --- Clock -----------------------------------------------------------------------------------

QDate QtClock::today()
{
    return QDate::currentDate();
}

quint32 QtClock::seed()
{
    const quint64 ms = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    return static_cast<quint32>(ms ^ (ms >> 32));
}

// --- Settings store --------------------------------------------------------------------------

QtSettingsStore::QtSettingsStore(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString QtSettingsStore::filePath(const QString& application) const
{
    return m_folder + QLatin1Char('/') + application + QStringLiteral(".conf");
}

QString QtSettingsStore::read(const QString& application, const QString& section, const QString& key)
{
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.beginGroup(section);
    return settings.value(key, QString()).toString();
}

bool QtSettingsStore::write(const QString& application, const QString& section, const QString& key,
                            const QString& value)
{
    if (!QDir().mkpath(m_folder))
        return false;
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// --- Instance lock ---------------------------------------------------------------------------

FileInstanceLock::FileInstanceLock(const QString& path) : m_path(QFile::encodeName(path)) {}

FileInstanceLock::~FileInstanceLock()
{
    release();
}

bool FileInstanceLock::acquire()
{
    // Only open() and flock() here: a forked child may call this.
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return true; // no safe place for a lock: run rather than refuse every start
    // Close-on-exec, so a browser started through the desktop's opener does not inherit the
    // lock and keep it after this process has ended.
    const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    m_fd = fd;
    return true;
}

void FileInstanceLock::release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a starting copy lock a new file while an old one
    // still holds the removed one.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString instanceLockPath(const QString& sharedTemp)
{
    static const QString kFileName = QStringLiteral("zorvik-astrology-dictionary.lock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + kFileName;

    // /tmp is shared by every user: the folder must be a real folder of this user's, closed to
    // everyone else, or it is not used.
    const uid_t uid = ::getuid();
    const QByteArray folder =
        QFile::encodeName(sharedTemp) + "/zorvik-astrology-dictionary-" + QByteArray::number(uid);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        return {};
    return QFile::decodeName(folder) + QLatin1Char('/') + kFileName;
}

// --- The set of them -------------------------------------------------------------------------

Services qtServices()
{
    Services s;
    s.messageBox = std::make_shared<QtMessageBox>();
    s.fileChooser = std::make_shared<QtFileChooser>();
    s.addressOpener = std::make_shared<QtAddressOpener>();
    s.connectionState = std::make_shared<QtConnectionState>();
    s.clock = std::make_shared<QtClock>();
    s.settings = std::make_shared<QtSettingsStore>();
    s.instanceLock = std::make_shared<FileInstanceLock>(instanceLockPath());
    s.endProcess = [](int code) {
        // At once: no window event, no destructor and no saving runs after this.
        std::fflush(nullptr);
        ::_exit(code);
    };
    return s;
}

} // namespace platform
