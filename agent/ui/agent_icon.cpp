#include "agent_icon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

QIcon agentIcon()
{
    // Raw pixels rendered by the build: an SVG icon, or any image file read through Qt's image
    // readers, would load Qt's image-format plugins and SVG libraries into the agent.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QByteArray pixels =
            QResource(QStringLiteral(":/agent/icons/%1x%1/yueshi.argb").arg(size)).uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        // The image only borrows the bytes, and a pixmap may keep sharing an image's: copied.
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}
