// Decodes a picture once with Qt's reader: the least any tool built on it can take.
// Usage: pagimo_decodefloor PICTURE

#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QImage image = QImageReader(QString::fromLocal8Bit(argv[1])).read();
    if (image.isNull()) {
        std::fprintf(stderr, "decodefloor: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}
