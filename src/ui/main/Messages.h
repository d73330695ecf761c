#pragma once

#include <QString>

namespace mainwindow {

// The main window's notices. Line breaks are a carriage return alone.
inline const QString kEmptyBoxMessage = QStringLiteral("Please Enter Search Term");
inline const QString kNotFoundMessage =
    QStringLiteral("Keyword not found - Please search in google\r"
                   "Or write to us so that we can add the term in our dictionary");
// Shown in place of the success message when the dictionary itself could not be updated; the
// reason follows on the next line.
inline const QString kUpdateFailedMessage = QStringLiteral("The Astrology Dictionary could not be updated");
inline const QString kAlreadyRunningMessage = QStringLiteral("Application is already running");

} // namespace mainwindow
