#include "platform/qt/Fonts.h"

namespace platform {
namespace {

QFont sansSerif(const QString& family, double pointSize)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

QFont verdanaFont(double pointSize)
{
    return sansSerif(QStringLiteral("Verdana"), pointSize);
}
QFont dialogFont(double pointSize)
{
    return sansSerif(QStringLiteral("MS Sans Serif"), pointSize);
}

} // namespace platform
