#pragma once

// The toolbar's commands in one table: each button's key (also its tool tip), its picture, and the
// key a browser uses for it. The main window builds its buttons and keys from the table; the pane's
// TB_ButtonClick acts on the command a key names.

#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

namespace browser {

enum class ToolbarCommand { Back, Forward, Refresh, Home, Search, Stop };

struct ToolbarButton {
    ToolbarCommand command;
    QString key;           // compared case-sensitively
    QString picture;       // the icon's name among the main window's toolbar pictures
    QKeySequence shortcut; // empty: no key presses it
};

// In the toolbar's order, left to right.
const std::vector<ToolbarButton>& toolbarButtons();

// The command of a button key; std::nullopt for a key that names none.
std::optional<ToolbarCommand> toolbarCommand(const QString& key);

} // namespace browser
