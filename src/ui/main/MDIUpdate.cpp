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

QString updatedMessage(const dictionary::MergeOutcome& outcome)
{
    if (outcome.failed == 0)
        return dictionary::kUpdatedMessage;
    // Rows the dictionary refused are not a success to keep quiet about: the count and the first
    // reason follow on a line of their own.
    const QString notAdded =
        outcome.failed == 1
            ? QStringLiteral("1 row of the update could not be added: %1").arg(outcome.failure)
            : QStringLiteral("%1 rows of the update could not be added; the first: %2")
                  .arg(outcome.failed)
                  .arg(outcome.failure);
    return dictionary::kUpdatedMessage + QLatin1Char('\r') + notAdded;
}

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
    message(updatedMessage(merged.value()));
    m_txtKey->setFocus();
}

} // namespace mainwindow
