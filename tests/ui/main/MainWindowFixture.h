#pragma once

// What the main window's tests share: the program started through its real start-up path with
// the platform replaced, and a clean slate after every test.

#include "support/FakeServices.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QTreeView;

namespace mainwindow {
class MDI;
}

namespace testing {

// A loopback address where nothing listens.
inline const QString kLoopback = QStringLiteral("http://127.0.0.1:9/");

class MainWindowFixture {
public:
    // Fake services (offline unless told), a configuration whose dictionary lies in a fresh
    // temporary folder (missing until a test or start() writes it).
    MainWindowFixture();
    ~MainWindowFixture();

    QString dictionaryPath() const;
    QString folder() const { return m_folder.path(); }

    // Runs StartProgram and returns the main window it opened (nullptr when none). A dictionary the
    // test has not written is made, empty, first: the window reports one it cannot open.
    mainwindow::MDI* start();
    // The same with no dictionary file at all.
    mainwindow::MDI* startWithoutDictionary();
    mainwindow::MDI* mdi() const { return m_mdi; }

    // The keyword panel's controls.
    QLineEdit* txtKey() const;
    QTreeView* lstKeys() const;
    QAbstractButton* button(const char* name) const;
    QStringList listed() const;

    // Deletes every top-level window and checks that none is left.
    static bool closeEverything();

    fakes::FakeServices services;

private:
    QTemporaryDir m_folder;
    QPointer<mainwindow::MDI> m_mdi;
};

// The first top-level window of class T, or nullptr.
template <typename T> T* findTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(w))
            return found;
    }
    return nullptr;
}

mainwindow::MDI* findMdi();

} // namespace testing

// A Qt Test main that prepares Qt WebEngine before the application exists, as the program does,
// and keeps the application running after its last window closes.
#define ZORVIK_MAINWINDOW_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        testing::prepareApplication();                                                                       \
        QApplication app(argc, argv);                                                                        \
        app.setQuitOnLastWindowClosed(false);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

namespace testing {
void prepareApplication();
}
