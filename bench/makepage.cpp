// Writes a long documentation page as a browser would show it: headings, paragraphs, lists and
// code blocks laid out by Qt's rich-text engine, in a light or a dark style.
// Usage: pagimo_makepage light|dark WIDTH OUTPUT.png

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pagimo_makepage light|dark WIDTH OUTPUT.png\n");
        return 2;
    }
    // Any first argument other than "dark" gives the light style.
    const bool dark = qstrcmp(argv[1], "dark") == 0;
    // A width that is not a number reads as 0, so the check below rejects it too.
    const int width = QString::fromLocal8Bit(argv[2]).toInt();
    if (width < 300) {
        std::fprintf(stderr, "makepage: the page must be at least 300 wide\n");
        return 2;
    }
    const QString background = dark ? "#181a1b" : "#ffffff";
    const QString text = dark ? "#e8e6e3" : "#1f2328";
    const QString code = dark ? "#2b2d2f" : "#f3f4f6";
    const QString link = dark ? "#6cb6ff" : "#0969da";
    QString html = QStringLiteral("<html><body style='color:%1; font-size:17px;'>").arg(text);
    const QStringList words =
            QStringLiteral("archive format compression stream entry header directory "
                           "the of and a to in is for that with as on by this file "
                           "files data tool command option default value output input "
                           "platform library version support read write extract create")
                    .split(QLatin1Char(' '));
    // A fixed seed with this wrapping 32-bit generator makes every run write the same page.
    // next(n) returns a value from 0 to n-1.
    quint32 seed = 2026;
    auto next = [&seed](quint32 n) { return (seed = seed * 1664525u + 1013904223u) % n; };
    auto sentence = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += words.at(int(next(quint32(words.size())))) + QLatin1Char(' ');
        // Every call asks for at least three words, so the first character is always there to
        // capitalise.
        s[0] = s.at(0).toUpper();
        return s.trimmed() + QLatin1Char('.');
    };
    for (int section = 1; section <= 40; ++section) {
        html += QStringLiteral("<h2>%1. %2</h2>").arg(section).arg(sentence(4));
        // The limit is drawn again at each test. The first two tests always pass, so a section has
        // 2 to 4 paragraphs. The sentence, line and item loops below work the same way: 3 to 6
        // sentences, 4 to 11 code lines, 3 to 6 items.
        for (int p = 0; p < 2 + int(next(3)); ++p) {
            html += QStringLiteral("<p>");
            for (int s = 0; s < 3 + int(next(4)); ++s)
                html += sentence(6 + int(next(10))) + QLatin1Char(' ');
            html += QStringLiteral("<a style='color:%1' href='#'>%2</a></p>").arg(link, sentence(3));
        }
        if (section % 2 == 0) {
            // Even sections get a code block: a one-cell table with a tinted background. The
            // tinted strip's background colour differs from the page's.
            html += QStringLiteral("<table width='100%' cellpadding='12' style='background:%1'>"
                                   "<tr><td><pre>")
                            .arg(code);
            for (int line = 0; line < 4 + int(next(8)); ++line)
                html += QStringLiteral("$ tool --%1 %2 %3\n")
                                .arg(words.at(int(next(quint32(words.size())))),
                                     words.at(int(next(quint32(words.size())))))
                                .arg(next(1000));
            html += QStringLiteral("</pre></td></tr></table>");
        }
        // Every third section gets a list, so a section divisible by 6 has both a code block and a
        // list.
        if (section % 3 == 0) {
            html += QStringLiteral("<ul>");
            for (int item = 0; item < 3 + int(next(4)); ++item)
                html += QStringLiteral("<li>%1</li>").arg(sentence(8 + int(next(8))));
            html += QStringLiteral("</ul>");
        }
    }
    html += QStringLiteral("</body></html>");

    QTextDocument document;
    document.setDocumentMargin(32);
    document.setHtml(html);
    // The text width is set before the height is read, so the layout wraps to WIDTH and the height
    // is that of the whole laid-out page, margins included.
    document.setTextWidth(width);
    const int height = int(document.size().height());
    QImage image(width, height, QImage::Format_RGB32);
    // The picture is filled with the style's background before drawing, since the body style sets
    // only the text colour and size.
    image.fill(QColor(background));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette's text colour applies where the HTML sets no colour of its own.
    context.palette.setColor(QPalette::Text, QColor(text));
    document.documentLayout()->draw(&painter, context);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "makepage: cannot write %s\n", argv[3]);
        return 1;
    }
    // The size is printed so that a caller learns the height the layout produced.
    std::printf("%d x %d\n", width, height);
    return 0;
}
