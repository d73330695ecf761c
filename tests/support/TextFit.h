#pragma once

// Checks that a window shows its texts whole with the fonts the machine has: every visible label
// and button holds its text inside its own place and its parent's, and no two controls lie over
// one another. Each finding is a line naming the control, for a failure message.

#include <QPair>
#include <QStringList>

class QWidget;

namespace fakes {

QStringList clippedTexts(QWidget* window);
// Pairs of sibling controls, by object name, whose places overlap; allowed lists the pairs a
// window's design lays over one another on purpose.
QStringList overlappingControls(QWidget* window, const QList<QPair<QString, QString>>& allowed = {});

} // namespace fakes
