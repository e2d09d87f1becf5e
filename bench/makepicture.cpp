// Writes a tall screenshot-like picture: a chat-log column of text lines with gaps.
// Usage: pagimo_makepicture WIDTH HEIGHT OUTPUT.png

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pagimo_makepicture WIDTH HEIGHT OUTPUT.png\n");
        return 2;
    }
    // Non-numeric arguments read as 0 and fail the 100 x 100 check.
    const int width = QString::fromLocal8Bit(argv[1]).toInt();
    const int height = QString::fromLocal8Bit(argv[2]).toInt();
    if (width < 100 || height < 100) {
        std::fprintf(stderr, "makepicture: the picture must be at least 100 x 100\n");
        return 2;
    }
    const QStringList words = QStringLiteral("长图 分页 打印 聊天 记录 截图 文字 收据 漫画 页面 "
                                             "切分 自动 边距 导出 文件 消息 "
                                             "今天 明天 我们 你好 好的 谢谢 page print receipt "
                                             "chat screenshot export margin")
                                      .split(QLatin1Char(' '));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xed, 0xed, 0xed));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // The text scales with the width, at least 12 pixels. For example, a width of 1080 gives
    // 27-pixel text and 40-pixel lines.
    font.setPixelSize(qMax(12, width / 40));
    const int lineHeight = font.pixelSize() * 3 / 2;
    // The fixed seed makes each run with the same size draw the same picture.
    QRandomGenerator random(42);
    int y = 20;
    int message = 0;
    // Bubbles stop starting within 20 rows of the bottom. The last one may still be cut off by the
    // picture's end.
    while (y < height - 20) {
        // One chat bubble: a few lines of text on white, left or right.
        const int lines = 1 + int(random.bounded(5));
        // About one bubble in three is "mine": green and set against the right margin.
        const bool mine = random.bounded(3) == 0;
        const int bubbleWidth = width * 3 / 4;
        const int x = mine ? width - bubbleWidth - 20 : 20;
        // For example, three lines of 40 pixels give a bubble 136 rows tall.
        const int bubbleHeight = lines * lineHeight + 16;
        // Each bubble is painted on the rows it covers: a painter on the whole picture would
        // reach only its first 32 767 rows.
        const int rows = qMin(bubbleHeight, height - y);
        // This image wraps the picture's own pixel buffer from row y with the same stride, so
        // painting writes straight into the picture without copying.
        QImage bubble(image.scanLine(y), width, rows, image.bytesPerLine(), image.format());
        QPainter painter(&bubble);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        // The translation lets the bubble and its text be drawn in whole-picture coordinates while
        // landing in the strip.
        painter.translate(0, -y);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mine ? QColor(0x95, 0xec, 0x69) : Qt::white);
        painter.drawRoundedRect(QRect(x, y, bubbleWidth, bubbleHeight), 8, 8);
        painter.setPen(QColor(0x22, 0x22, 0x22));
        for (int l = 0; l < lines; ++l) {
            QString text = QString::number(message) + QLatin1Char(' ');
            // Words are appended until the line is 80 pixels short of the bubble's width, leaving
            // room inside the text rectangle, which is 24 pixels narrower than the bubble.
            while (painter.fontMetrics().horizontalAdvance(text) < bubbleWidth - 80)
                text += words.at(int(random.bounded(words.size())));
            painter.drawText(QRect(x + 12, y + 8 + l * lineHeight, bubbleWidth - 24, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        // The gap to the next bubble is half a line plus a random 0 to lineHeight - 1 rows.
        y += bubbleHeight + lineHeight / 2 + int(random.bounded(lineHeight));
        ++message;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "makepicture: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
