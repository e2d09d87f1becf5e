// Writes a long documentation page in English or Chinese, as a browser would show it (headings,
// paragraphs, lists, code), and the words it shows, so that text read from it can be scored.
// Usage: pagimo_maketext en|zh WIDTH OUTPUT.png TRUTH.txt [SECTIONS]   (default 30 sections)

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: pagimo_maketext en|zh WIDTH OUTPUT.png TRUTH.txt [SECTIONS]\n");
        return 2;
    }
    // Any first argument other than "zh" gives the English page.
    const bool chinese = qstrcmp(argv[1], "zh") == 0;
    const int width = QString::fromLocal8Bit(argv[2]).toInt();
    const QStringList words = chinese
            ? QStringLiteral(
                      "文件 压缩 格式 数据 目录 命令 选项 默认 输出 输入 平台 版本 支持 读取 写入 "
                      "创建 用户 系统 程序 设置 打开 保存 打印 页面 图片 文字 搜索 复制 "
                      "网络 服务 时间 问题 方法 结果 需要 可以 使用 进行 这个 我们 他们 "
                      "已经 因为 所以 如果 但是 还是 或者 以及 通过 对于 关于 之后 之前")
                      .split(QLatin1Char(' '))
            : QStringLiteral("archive format compression stream entry header directory the of "
                             "and a to in is for that with as on by this file files data tool "
                             "command option default value output input platform library version "
                             "support read write extract create")
                      .split(QLatin1Char(' '));
    quint32 seed = 2026;
    auto next = [&seed](quint32 n) { return (seed = seed * 1664525u + 1013904223u) % n; };
    // truth collects every sentence the page shows, one per line, in the order it is generated.
    // This includes headings and list items.
    QString truth;
    auto sentence = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i) {
            // Chinese words are joined with no space between them, English ones with a space,
            // which trimmed() then drops from the end.
            s += words.at(int(next(quint32(words.size()))));
            if (!chinese)
                s += QLatin1Char(' ');
        }
        s = s.trimmed();
        if (!chinese)
            s[0] = s.at(0).toUpper();
        // Each sentence ends with the full stop of its language, and that stop is kept in the
        // truth text.
        s += chinese ? QStringLiteral("。") : QStringLiteral(".");
        truth += s + QLatin1Char('\n');
        return s;
    };
    // The font is named in the body style, so the script's glyphs come from the chosen family if
    // it is installed.
    const QString font =
            chinese ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("Liberation Sans");
    QString html = QStringLiteral("<html><body style='color:#1f2328; font-family:\"%1\"; "
                                  "font-size:17px;'>")
                           .arg(font);
    // A SECTIONS that is not a number reads as 0. The page then has no text and the truth file is
    // empty.
    const int sections = argc == 6 ? QString::fromLocal8Bit(argv[5]).toInt() : 30;
    for (int section = 1; section <= sections; ++section) {
        html += QStringLiteral("<h2>%1</h2>").arg(sentence(4));
        // As each loop's limit is drawn again at each test, a section has 2 to 4 paragraphs of 3
        // to 6 sentences each.
        for (int p = 0; p < 2 + int(next(3)); ++p) {
            html += QStringLiteral("<p>");
            for (int s = 0; s < 3 + int(next(4)); ++s)
                html += sentence(6 + int(next(10))) + QLatin1Char(' ');
            html += QStringLiteral("</p>");
        }
        // Every third section adds a list of 3 to 6 items of 5 to 10 words.
        if (section % 3 == 0) {
            html += QStringLiteral("<ul>");
            for (int item = 0; item < 3 + int(next(4)); ++item)
                html += QStringLiteral("<li>%1</li>").arg(sentence(5 + int(next(6))));
            html += QStringLiteral("</ul>");
        }
    }
    html += QStringLiteral("</body></html>");

    QTextDocument document;
    document.setDocumentMargin(32);
    document.setHtml(html);
    document.setTextWidth(width);
    const int height = int(document.size().height());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The default paint context is enough here, since the body style gives the text its colour.
    document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
    painter.end();
    QFile out(QString::fromLocal8Bit(argv[4]));
    // The picture is saved first; if that fails, the truth file is never opened.
    if (!image.save(QString::fromLocal8Bit(argv[3])) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "maketext: cannot write the picture or its text\n");
        return 1;
    }
    // The truth text is written as UTF-8, so the Chinese sentences survive.
    out.write(truth.toUtf8());
    std::printf("%d x %d\n", width, height);
    return 0;
}
