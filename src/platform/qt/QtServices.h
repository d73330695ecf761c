#pragma once

// The Qt and Linux implementations of the platform interfaces. The program installs
// qtServices() once; the classes are declared here so their testable parts can be reached.

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QFont;
class QMessageBox;

namespace platform {

// The Qt implementations, with the desktop's real behaviour.
Services qtServices();

class QtMessageBox : public MessageBox {
public:
    Answer show(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override;
    // The box show() runs, built but not shown: caption, icon, buttons, text with its line breaks.
    static std::unique_ptr<QMessageBox> build(QWidget* parent, const QString& text, Icon icon,
                                              Buttons buttons);
    // The least width of a box that shows its whole caption in a title bar.
    static int captionWidth(const QFont& font);
};

class QtFileChooser : public FileChooser {
public:
    QString chooseFileToOpen(QWidget* parent) override;
};

class QtAddressOpener : public AddressOpener {
public:
    void open(const QString& address) override;
};

class QtConnectionState : public ConnectionState {
public:
    bool isOnline() override;
};

// Whether the kernel's routing tables hold a usable default route on an interface that is up.
// routeTable and ipv6RouteTable are the texts of /proc/net/route and /proc/net/ipv6_route;
// operstate gives the text of /sys/class/net/<interface>/operstate.
bool hasDefaultRoute(const QByteArray& routeTable, const QByteArray& ipv6RouteTable,
                     const std::function<QByteArray(const QByteArray& interfaceName)>& operstate);

class QtClock : public Clock {
public:
    QDate today() override;
    quint32 seed() override;
};

// QSettings in INI form: one file per application name, "<folder>/<application>.conf", with the
// section as its group. The folder is the user's configuration folder unless one is given.
class QtSettingsStore : public SettingsStore {
public:
    explicit QtSettingsStore(QString folder = {});
    QString read(const QString& application, const QString& section, const QString& key) override;
    bool write(const QString& application, const QString& section, const QString& key,
               const QString& value) override;
    QString filePath(const QString& application) const;

private:
    QString m_folder;
};

// flock() on a file: the kernel drops the lock when the holder ends, crashed or not.
class FileInstanceLock : public InstanceLock {
public:
    // An empty path means no lock could be set up: acquire() then lets the program run.
    explicit FileInstanceLock(const QString& path);
    ~FileInstanceLock() override;
    bool acquire() override;
    void release() override;

private:
    QByteArray m_path;
    int m_fd = -1;
};

// The lock file of the running user: in $XDG_RUNTIME_DIR when it names a folder, or else in a
// folder of the user's own under sharedTemp (created with mode 0700). "" when neither can be used safely.
QString instanceLockPath(const QString& sharedTemp = QStringLiteral("/tmp"));

} // namespace platform
