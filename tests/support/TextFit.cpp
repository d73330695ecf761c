#include "support/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

namespace fakes {
namespace {

QString describe(const QWidget* w, const QString& what)
{
    return QStringLiteral("%1 (%2): %3")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), what);
}

// The part of a control its parent shows.
QRect shownPart(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return parent ? w->geometry().intersected(parent->contentsRect()) : w->rect();
}

} // namespace

QStringList clippedTexts(QWidget* window)
{
    QStringList found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QRect shown = shownPart(label);
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > shown.height() || shown.width() < label->width())
                found << describe(
                    label, QStringLiteral("needs %1 px of height, shows %2").arg(needed).arg(shown.height()));
        } else {
            const QSize needed = label->sizeHint();
            if (needed.width() > shown.width() || label->fontMetrics().height() > shown.height())
                found << describe(label, QStringLiteral("needs %1x%2 px, shows %3x%4")
                                             .arg(needed.width())
                                             .arg(label->fontMetrics().height())
                                             .arg(shown.width())
                                             .arg(shown.height()));
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        int needed = button->fontMetrics().horizontalAdvance(text);
        QStyle* style = button->style();
        if (qobject_cast<QCheckBox*>(button))
            needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                      style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else if (qobject_cast<QRadioButton*>(button))
            needed += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                      style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        else if (qobject_cast<QPushButton*>(button))
            needed += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QRect shown = shownPart(button);
        if (needed > shown.width() || button->fontMetrics().height() > shown.height())
            found << describe(button, QStringLiteral("needs %1 px of width, shows %2x%3")
                                          .arg(needed)
                                          .arg(shown.width())
                                          .arg(shown.height()));
    }
    return found;
}

QStringList overlappingControls(QWidget* window, const QList<QPair<QString, QString>>& allowed)
{
    QStringList found;
    QList<QWidget*> parents{window};
    parents += window->findChildren<QWidget*>();
    for (QWidget* parent : parents) {
        QList<QWidget*> controls;
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow() && w->isVisibleTo(window) &&
                !w->geometry().intersected(parent->rect()).isEmpty())
                controls << w;
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QString a = controls[i]->objectName(), b = controls[j]->objectName();
                if (allowed.contains({a, b}) || allowed.contains({b, a}))
                    continue;
                if (controls[i]->geometry().intersects(controls[j]->geometry()))
                    found << QStringLiteral("%1 and %2 overlap").arg(a, b);
            }
        }
    }
    return found;
}

} // namespace fakes
