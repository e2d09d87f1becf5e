// Times joining a dozen phone screenshots (828 x 1792, a status bar, a toolbar and 45 %
// overlaps, drawn from one long chat with Qt's text rendering) into one long picture, and checks
// that the join rebuilt the chat. Prints the median of the runs.
// Usage: pagimo_stitchbench [RUNS]

#include "document/stitcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The geometry of one phone screenshot, in pixels.
constexpr int width = 828;
constexpr int screen = 1792;
constexpr int topBar = 132;
constexpr int bottomBar = 168;
// The chat rows each screenshot shows between its bars: 1792 - 132 - 168 = 1492.
constexpr int window = screen - topBar - bottomBar;

// Draws the whole chat as bubbles of words picked by a fixed-seed generator, so every run draws
// the same picture.
QImage chat(int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(237, 237, 237));
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 15));
    const QStringList words = QStringLiteral("好的 明天 见 我们 今天 的 会议 改到 三点 可以 "
                                             "receipt print page order 谢谢 收到 没问题 晚上 吃饭")
                                      .split(QLatin1Char(' '));
    quint32 seed = 11;
    // A linear congruential step; dropping the low 8 bits and taking the remainder gives 0 to n -
    // 1.
    auto next = [&seed](quint32 n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    // Bubbles start only above height - 200, and the tallest is 28 + 3 * 44 = 160 rows, so none is
    // cut off at the foot.
    for (int y = 24; y < height - 200;) {
        const int lines = 1 + int(next(3));
        const bool mine = next(2);
        QStringList text;
        for (int l = 0; l < lines; ++l) {
            QString line;
            for (int w = 0; w < 4 + int(next(6)); ++w)
                line += words.at(int(next(quint32(words.size())))) + QLatin1Char(' ');
            text << line;
        }
        const int bubbleWidth = 300 + int(next(360));
        const int bubbleHeight = 28 + lines * 44;
        // The sender's own bubbles stand 40 px from the right edge, the others 40 px from the
        // left.
        const QRect bubble(mine ? width - 40 - bubbleWidth : 40, y, bubbleWidth, bubbleHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mine ? QColor(149, 236, 105) : Qt::white);
        painter.drawRoundedRect(bubble, 12, 12);
        painter.setPen(QColor(25, 25, 25));
        painter.drawText(bubble.adjusted(20, 14, -20, -14), Qt::AlignLeft | Qt::TextWordWrap,
                         text.join(QLatin1Char('\n')));
        y += bubbleHeight + 30;
    }
    return image;
}

// One screenshot: a status bar whose clock reads 9:41 plus minute, so the bars differ between
// shots, then chat rows top to top + window, then a toolbar with a white field.
QImage screenshot(const QImage &content, int top, int minute)
{
    QImage shot(width, screen, QImage::Format_RGB32);
    QPainter painter(&shot);
    painter.fillRect(QRect(0, 0, width, topBar), QColor(237, 237, 237));
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Noto Sans"), 14, QFont::Bold));
    painter.drawText(QRect(40, 20, 200, 40), QStringLiteral("9:%1").arg(41 + minute));
    painter.drawText(QRect(0, 70, width, 50), Qt::AlignCenter, QStringLiteral("Chat"));
    painter.drawImage(QPoint(0, topBar), content, QRect(0, top, width, window));
    painter.fillRect(QRect(0, topBar + window, width, bottomBar), QColor(246, 246, 246));
    painter.fillRect(QRect(40, topBar + window + 40, width - 80, 70), Qt::white);
    return shot;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric or below-1 count gives 1 run; without an argument, 9.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    // 1492 * 0.55 = 820 rows between shots, so neighbours share 672 rows, about 45 %.
    const int step = int(window * 0.55);
    // 11 * 820 + 1492 = 10512 rows: the twelfth shot starts at row 9020 and ends exactly at the
    // chat's end.
    const int contentHeight = 11 * step + window;
    const QImage content = chat(contentHeight);
    QList<QImage> series;
    for (int i = 0; i < 12; ++i)
        series << screenshot(content, i * step, i);

    std::vector<double> times;
    // Declared outside the loop so that the last run's join is the one checked.
    Stitcher::Join join;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        join = Stitcher::join(series, &error);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    // Sorted so that the middle entry is the median; with an even count, the upper of the two
    // middle ones.
    std::sort(times.begin(), times.end());
    // Rebuilt means one top bar, the whole chat and one bottom bar (132 + 10512 + 168 = 10812
    // rows), with the chat matching pixel for pixel.
    const bool rebuilt = join.image.height() == topBar + contentHeight + bottomBar
            && join.image.copy(0, topBar, width, contentHeight) == content;
    std::printf("Joined 12 screenshots of %d x %d (45 %% overlap, bars of %d and %d rows) into "
                "%d x %d: median %.1f ms, fastest %.1f ms, slowest %.1f ms over %d runs; "
                "chat rebuilt row for row: %s\n",
                width, screen, topBar, bottomBar, join.image.width(), join.image.height(),
                times[times.size() / 2], times.front(), times.back(), runs, rebuilt ? "yes" : "no");
    return rebuilt ? 0 : 1;
}
