#pragma once

#include <QString>

namespace dictionary {
struct MergeOutcome;
}

namespace mainwindow {

// The message after a merge: the success message, and when rows could not be added, a line
// with their number and the first reason.
QString updatedMessage(const dictionary::MergeOutcome& outcome);

// The main window's notices. Line breaks are a carriage return alone.
inline const QString kEmptyBoxMessage = QStringLiteral("Please Enter Search Term");
inline const QString kNotFoundMessage =
    QStringLiteral("Keyword not found - Please search in google\r"
                   "Or write to us so that we can add the term in our dictionary");
// Shown in place of the success message when the dictionary itself could not be updated; the
// reason follows on the next line.
inline const QString kUpdateFailedMessage = QStringLiteral("The Astrology Dictionary could not be updated");
// Shown at start when the dictionary cannot be opened or read; the reason, which names the file,
// follows on the next line.
inline const QString kOpenFailedMessage = QStringLiteral("The Astrology Dictionary could not be opened");
inline const QString kAlreadyRunningMessage = QStringLiteral("Application is already running");

} // namespace mainwindow
