// Decodes a picture once: with Qt's reader (the least any tool built on it can take), as the
// window loads it (the file read once), or row by row as pagimo-export does (8-bit PNGs through
// libspng, reporting the rows as they come).
// Usage: pagimo_decodefloor PICTURE [qt|pagimo|rows]

#include "document/document.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QImage image;
    const QByteArray mode = argc == 3 ? QByteArray(argv[2]) : QByteArray("qt");
    if (mode == "pagimo" || mode == "rows") {
        QFile file(path);
        PictureReader::RowsDecoded observer;
        if (mode == "rows")
            observer = [](const QImage &, int) {};
        if (file.open(QIODevice::ReadOnly))
            image = PictureReader::decodeImage(file.readAll(), false, nullptr, nullptr, observer);
    } else {
        image = QImageReader(path).read();
    }
    if (image.isNull()) {
        std::fprintf(stderr, "decodefloor: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}
