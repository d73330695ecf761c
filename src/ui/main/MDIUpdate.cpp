// File > Update: merges a chosen update database into the dictionary.
#include "dictionary/DictionaryLocation.h"
#include "dictionary/Merge.h"
#include "dictionary/Store.h"
#include "platform/Platform.h"
#include "ui/main/MDI.h"
#include "ui/main/Messages.h"
#include "ui/main/frmPB.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeView>

namespace mainwindow {

void MDI::updateFailed(const QString& reason)
{
    if (auto box = platform::services().messageBox)
        box->show(this, kUpdateFailedMessage + QLatin1Char('\r') + reason,
                  platform::MessageBox::Icon::Critical);
    m_txtKey->setFocus();
}

void MDI::mnuUpdate_Click()
{
    QString fileName;
    if (auto chooser = platform::services().fileChooser)
        fileName = chooser->chooseFileToOpen(this);
    if (fileName.isEmpty())
        return;

    // An installed dictionary that cannot be written is copied into the user's data folder first.
    const jet::Result<dictionary::MergeOutcome> merged = dictionary::MergeIntoUserDictionary(fileName);
    // The dictionary could not be opened, read or saved: nothing was kept, so no success is shown.
    if (!merged) {
        updateFailed(QString::fromStdString(merged.error().message));
        return;
    }
    switch (merged->kind) {
    case dictionary::MergeOutcome::Kind::NothingToUpdate:
        message(dictionary::kNothingToUpdateMessage);
        m_txtKey->setFocus();
        return;
    case dictionary::MergeOutcome::Kind::WrongFile:
        message(dictionary::kWrongFileMessage);
        m_txtKey->setFocus();
        return;
    case dictionary::MergeOutcome::Kind::Merged:
        break;
    }

    QPointer<frmPB> progress = new frmPB(this);
    progress->exec();
    delete progress.data();

    // The list is repainted, not reloaded: the new keys appear the next time it is filled.
    m_lstKeys->viewport()->update();
    message(dictionary::kUpdatedMessage);
    m_txtKey->setFocus();
}

} // namespace mainwindow
