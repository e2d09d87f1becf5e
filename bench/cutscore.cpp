// Scores cut placement on a picture: for each placement, where the cuts fall, how many slice
// text (10 or more pixels of glyph strokes on the cut row), how many touch any ink (a pixel that
// differs from the row's dominant colour), the most text pixels on one cut, and the tallest
// band against the nominal band height (above 1, every sheet prints smaller than the paper
// allows). Prints one Markdown row per placement; the cut rows go to stderr.
// Usage: pagimo_cutscore PICTURE [light|breaks|none ...]   (default: all three)

#include "document/cutplacement.h"
#include "document/document.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>

#include <cstdio>

namespace {

// Pixels of a row that differ from its dominant colour and lie in short runs (under 16 pixels)
// of such pixels: glyph strokes. Long runs are background of another colour, such as a code
// block or a chat bubble beside the margin, which a cut may cross without slicing text.
int textPixels(const QImage &picture, int y)
{
    if (y < 0 || y >= picture.height())
        return 0;
    const QImage row = picture.copy(0, y, picture.width(), 1).convertToFormat(QImage::Format_RGB32);
    const QRgb *line = reinterpret_cast<const QRgb *>(row.constScanLine(0));
    QHash<QRgb, int> counts;
    QRgb dominant = line[0];
    for (int x = 0; x < row.width(); ++x) {
        if (++counts[line[x]] > counts.value(dominant))
            dominant = line[x];
    }
    auto differs = [dominant](QRgb p) {
        const int t = CutPlacement::inkTolerance;
        return qAbs(qRed(p) - qRed(dominant)) > t || qAbs(qGreen(p) - qGreen(dominant)) > t
                || qAbs(qBlue(p) - qBlue(dominant)) > t;
    };
    int text = 0;
    for (int x = 0; x < row.width();) {
        int end = x;
        while (end < row.width() && differs(line[end]))
            ++end;
        if (end - x < 16)
            text += end - x;
        x = qMax(end, x + 1);
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagimo_cutscore PICTURE [light|breaks|none ...]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QStringList names;
    for (int i = 2; i < argc; ++i)
        names << QString::fromLocal8Bit(argv[i]);
    if (names.isEmpty())
        names = QStringList{"none", "light", "breaks"};

    Document document;
    const QImage picture = PictureReader::readImage(path);
    if (picture.isNull()) {
        std::fprintf(stderr, "cutscore: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString name = QFileInfo(path).fileName();
    for (const QString &placementName : names) {
        Pagination::Placement placement = Pagination::Placement::LightRows;
        if (placementName == QLatin1String("breaks"))
            placement = Pagination::Placement::PageBreaks;
        else if (placementName == QLatin1String("none"))
            placement = Pagination::Placement::None;
        else if (placementName != QLatin1String("light"))
            return 2;
        document.setPlacement(placement);
        if (!document.setPicture(picture))
            return 1;
        const QImage pixels = document.picture().image();
        int throughText = 0;
        int touching = 0;
        int worst = 0;
        double tallest = 0;
        QStringList rows;
        const QVector<Pagination::Band> &bands = document.pagination().bands;
        for (int i = 0; i < bands.size(); ++i) {
            tallest = qMax(tallest, bands.at(i).source.height());
            if (i + 1 == bands.size())
                break;
            const int row = qRound(bands.at(i).source.bottom());
            const int ink = CutPlacement::inkPixels(pixels, row);
            const int text = textPixels(pixels, row);
            throughText += text >= 10;
            touching += ink > 0;
            worst = qMax(worst, text);
            rows << QString::number(row);
        }
        std::printf("| %s | %d x %d | %s | %d | %d | %d | %d | %.2f |\n", qPrintable(name),
                    picture.width(), picture.height(), qPrintable(placementName),
                    int(bands.size()) - 1, throughText, touching, worst,
                    tallest / document.pagination().bandHeight());
        std::fprintf(stderr, "%s %s cuts: %s\n", qPrintable(name), qPrintable(placementName),
                     qPrintable(rows.join(QLatin1Char(' '))));
    }
    return 0;
}
