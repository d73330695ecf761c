#pragma once

// The operations the program needs of the desktop, behind interfaces that tests replace.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// The program's title, the caption of every message box.
inline const QString kProgramTitle = QStringLiteral("Zorvik Astrology Dictionary");

class MessageBox {
public:
    enum class Icon { Information, Critical };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    virtual ~MessageBox() = default;
    // Modal; returns when answered. The caption is always kProgramTitle.
    virtual Answer show(QWidget* parent, const QString& text, Icon icon, Buttons buttons = Buttons::Ok) = 0;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // An Open dialog with the system defaults; the chosen file's full path, or "" when cancelled.
    virtual QString chooseFileToOpen(QWidget* parent) = 0;
};

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // Opens the address in the default browser through the desktop's opener; does not wait.
    virtual void open(const QString& address) = 0;
};

class ConnectionState {
public:
    virtual ~ConnectionState() = default;
    virtual bool isOnline() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() = 0;
    // A seed taken from the clock, for the closing screen's random choice.
    virtual quint32 seed() = 0;
};

// Per-user text values by application name, section and key; "" when never written.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& application, const QString& section, const QString& key) = 0;
    virtual bool write(const QString& application, const QString& section, const QString& key,
                       const QString& value) = 0;
};

// The per-user single-instance lock; a crashed holder does not keep it.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // true when this process now holds the lock; false when another copy holds it.
    virtual bool acquire() = 0;
    virtual void release() = 0;
};

// Everything the handlers reach the desktop through. Production code installs the Qt
// implementations once; tests install their own.
struct Services {
    std::shared_ptr<MessageBox> messageBox;
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<AddressOpener> addressOpener;
    std::shared_ptr<ConnectionState> connectionState;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<InstanceLock> instanceLock;
    // Ends the process at once. Tests replace it with one that records the call and returns.
    std::function<void(int)> endProcess;
};

Services& services();
void install(Services s);

// The application name of the settings store: the running executable's base name.
QString applicationName();

} // namespace platform
