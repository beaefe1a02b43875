// Build tool: a PNG's pixels as raw premultiplied ARGB32 (native byte order), for programs that
// must show an image without Qt's image readers (they load every image-format plugin).
// Usage: icon_pixels in.png out.argb
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels in.png out.argb\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "icon_pixels: cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (int row = 0; row < image.height(); ++row)
        out.write(reinterpret_cast<const char*>(image.constScanLine(row)), image.width() * 4);
    return out.flush() ? 0 : 1;
}
