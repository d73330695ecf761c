#include "ui/browser/ToolbarCommands.h"

namespace browser {

const std::vector<ToolbarButton>& toolbarButtons()
{
    static const std::vector<ToolbarButton> buttons = {
        {ToolbarCommand::Back, QStringLiteral("Back"), QStringLiteral("back"),
         QKeySequence(QKeySequence::Back)},
        {ToolbarCommand::Forward, QStringLiteral("Forward"), QStringLiteral("forward"),
         QKeySequence(QKeySequence::Forward)},
        {ToolbarCommand::Stop, QStringLiteral("Stop"), QStringLiteral("stop"), QKeySequence(Qt::Key_Escape)},
        {ToolbarCommand::Refresh, QStringLiteral("Refresh"), QStringLiteral("refresh"),
         QKeySequence(QKeySequence::Refresh)},
        {ToolbarCommand::Home, QStringLiteral("Home"), QStringLiteral("home"),
         QKeySequence(Qt::ALT | Qt::Key_Home)},
        {ToolbarCommand::Search, QStringLiteral("Search"), QStringLiteral("search"), QKeySequence()},
    };
    return buttons;
}

std::optional<ToolbarCommand> toolbarCommand(const QString& key)
{
    for (const ToolbarButton& button : toolbarButtons())
        if (button.key == key)
            return button.command;
    return std::nullopt;
}

} // namespace browser
