#pragma once

// Small helpers the auxiliary windows share for placing and colouring their controls.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace extra {

// The caption of the program's windows: the main window, the progress window, About and the
// closing screen.
inline const QString kWindowCaption = QStringLiteral("Zorvik Astrology Dictionary v1.80");

// Places a control by its rectangle in twips, inside its parent.
void placeTwips(QWidget* control, double left, double top, double width, double height);
// Sets the text colour (and, when valid, a filled background) of a control.
void setColours(QWidget* control, const QColor& text, const QColor& background = QColor());
// Centres a top-level window, with its frame, on its screen (the primary one before it has one).
void centreOnScreen(QWidget* window);
// Widens a one-line label whose text the substitute font makes longer than its place, as far
// as its parent has room, so the text is not cut off. Call after placing it.
void widenToText(QLabel* label);
QFont withStyle(QFont font, bool bold, bool underline = false);

} // namespace extra
