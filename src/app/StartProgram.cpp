#include "app/StartProgram.h"

#include "dictionary/DictionaryLocation.h"
#include "platform/Platform.h"
#include "startup/modHelp.h"
#include "ui/main/MDI.h"
#include "ui/main/Messages.h"

#include <QtGlobal>

namespace startup {

void StartProgram()
{
    auto& services = platform::services();
    // The lock is held from here until CloseAllAndEnd ends the process.
    if (services.instanceLock && !services.instanceLock->acquire()) {
        if (services.messageBox)
            services.messageBox->show(nullptr, mainwindow::kAlreadyRunningMessage,
                                      platform::MessageBox::Icon::Information);
        CloseAllAndEnd();
        return;
    }

    UpdateReminder();

    // A newer installed dictionary brings its new rows into the user's copy before the list is
    // filled. A failure changes nothing; the copy is read as it is and the next start tries again.
    if (const jet::Result<dictionary::UpgradeOutcome> upgrade = dictionary::UpgradeUserDictionary(); !upgrade)
        qWarning("The installed dictionary's new rows were not taken: %s", upgrade.error().message.c_str());

    // Showing the pane brings up the main window first: its load step runs, then the pane's.
    // The pane (and its browser) exists before the window is first shown: a browser added to a
    // window already on screen makes the window system replace that window, which flashes.
    // The pane lays itself out again once the window has its maximized size.
    auto* mdi = new mainwindow::MDI();
    mdi->setAttribute(Qt::WA_DeleteOnClose);
    mdi->MDIForm_Load();
    mdi->pane();
    mdi->showMaximized();
}

} // namespace startup
