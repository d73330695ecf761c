#include "ui/extra/WindowLook.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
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

namespace {

bool textFits(const QLabel* label)
{
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    return label->sizeHint().width() <= label->width();
}

// The sibling controls a label may not grow over.
QList<QWidget*> obstacles(const QLabel* label)
{
    QList<QWidget*> found;
    for (QObject* child : label->parentWidget()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget != label && !widget->isWindow() && !widget->isHidden())
            found.append(widget);
    }
    return found;
}

// How far right a one-line label may reach, and how far down a wrapping one.
int rightLimit(const QLabel* label)
{
    int limit = label->parentWidget()->contentsRect().right() + 1;
    for (const QWidget* w : obstacles(label)) {
        const QRect r = w->geometry();
        if (r.left() >= label->geometry().right() - 1 && r.top() < label->geometry().bottom() &&
            r.bottom() > label->y())
            limit = std::min(limit, r.left());
    }
    return limit;
}

int bottomLimit(const QLabel* label)
{
    int limit = label->parentWidget()->contentsRect().bottom() + 1;
    for (const QWidget* w : obstacles(label)) {
        const QRect r = w->geometry();
        if (r.top() > label->y() && r.left() < label->geometry().right() && r.right() > label->x())
            limit = std::min(limit, r.top());
    }
    return limit;
}

// Grows the label into its free space as far as its text needs.
void grow(QLabel* label)
{
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        const int room = bottomLimit(label) - label->y();
        if (needed > label->height())
            label->resize(label->width(), std::max(label->height(), std::min(needed, room)));
    } else {
        const int needed = label->sizeHint().width();
        const int room = rightLimit(label) - label->x();
        if (needed > label->width())
            label->resize(std::max(label->width(), std::min(needed, room)), label->height());
    }
}

} // namespace

void fitToText(QLabel* label)
{
    if (!label->parentWidget() || label->text().isEmpty() || textFits(label))
        return;
    grow(label);
    QFont font = label->font();
    for (int stretch = 99; !textFits(label) && stretch >= 90; --stretch) {
        font.setStretch(stretch);
        label->setFont(font);
        grow(label);
    }
}

void fitLabelsToText(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        fitToText(label);
}

void enterPressesFocusedButton(QWidget* window)
{
    // A push button presses itself on Enter when it is an auto-default button, which Qt makes
    // only the buttons of dialogs.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

QFont withStyle(QFont font, bool bold, bool underline)
{
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace extra
