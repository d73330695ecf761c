#include "platform/qt/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resource lives in a static library: a reference from code keeps it linked in.
static void initPlatformResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace platform {

QIcon programIcon()
{
    initPlatformResources();
    // Rendered here rather than through the SVG icon plugin, so the icon never depends on a
    // plugin being installed. Not cached: pixmaps must not outlive the application object.
    QSvgRenderer renderer(QStringLiteral(":/platform/icons/zorvik-astrology-dictionary.svg"));
    QIcon result;
    if (!renderer.isValid())
        return result;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace platform
