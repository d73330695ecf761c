#include "ui/extra/WindowLook.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace extra {

void placeTwips(QWidget* control, double left, double top, double width, double height)
{
    control->setGeometry(platform::twipsRect(left, top, width, height));
}

void setColours(QWidget* control, const QColor& text, const QColor& background)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void widenToText(QLabel* label)
{
    const int needed = label->sizeHint().width();
    if (needed <= label->width())
        return;
    const int room = label->parentWidget() ? label->parentWidget()->width() - label->x() : needed;
    label->resize(std::max(label->width(), std::min(needed, room)), label->height());
}

QFont withStyle(QFont font, bool bold, bool underline)
{
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace extra
