#pragma once

// Small helpers the auxiliary windows share for placing and colouring their controls.

#include "config/Version.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace extra {

// The caption of the program's windows: the main window, the progress window, About and the
// closing screen.
inline const QString kWindowCaption = QStringLiteral("Zorvik Astrology Dictionary v" ZORVIK_VERSION);

// Places a control by its rectangle in twips, inside its parent.
void placeTwips(QWidget* control, double left, double top, double width, double height);
// Sets the text colour (and, when valid, a filled background) of a control.
void setColours(QWidget* control, const QColor& text, const QColor& background = QColor());
// Centres a top-level window, with its frame, on its screen (the primary one before it has one).
void centreOnScreen(QWidget* window);
// Fits the text of each label of the window in its place where the substitute font needs more
// room than the label was given: a one-line label widens to the right, a wrapping one grows
// downward, each only into free space (inside its parent, up to the next control); where that is
// not enough, its letters are narrowed, at the same point size, down to 90 % of their width.
// Call once every control of the window is placed.
void fitLabelsToText(QWidget* window);
// The same for one label.
void fitToText(QLabel* label);
QFont withStyle(QFont font, bool bold, bool underline = false);
// Lets Enter and keypad Enter press whichever push button of the window has the focus, as they
// do in a dialog; Space keeps pressing it too. Call once the window's buttons exist.
void enterPressesFocusedButton(QWidget* window);

} // namespace extra
