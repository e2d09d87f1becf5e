// Counts the phrases a PDF viewer's search finds in a PDF: poppler's own Page::search, with its
// default flags (case-sensitive, within a line) and again allowing a match to run on from the end
// of a line to the next. A phrase counts when some page holds it. Prints "found/total" for both,
// and writes the phrases neither search finds to MISSED.txt when given, and those the search
// within a line misses to MISSED-IN-LINE.txt, a line each.
// Usage: pagimo_phrasesearch PDF PHRASES.txt [MISSED.txt [MISSED-IN-LINE.txt]]
//        (a phrase a line, UTF-8)

#include <poppler-qt5.h>

#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc > 5) {
        std::fprintf(
                stderr,
                "usage: pagimo_phrasesearch PDF PHRASES.txt [MISSED.txt [MISSED-IN-LINE.txt]]\n");
        return 2;
    }
    const std::unique_ptr<Poppler::Document> document(
            Poppler::Document::load(QString::fromLocal8Bit(argv[1])));
    if (!document || document->isLocked()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    QStringList phrases;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            phrases << line;
    }
    std::vector<std::unique_ptr<Poppler::Page>> pages;
    for (int i = 0; i < document->numPages(); ++i)
        pages.emplace_back(document->page(i));
    auto found = [&pages](const QString &phrase, Poppler::Page::SearchFlags flags) {
        for (const auto &page : pages) {
            if (page && !page->search(phrase, flags).isEmpty())
                return true;
        }
        return false;
    };
    QFile missed;
    QFile missedInLine;
    for (QFile *list : {&missed, &missedInLine}) {
        const int arg = list == &missed ? 3 : 4;
        if (argc <= arg)
            continue;
        list->setFileName(QString::fromLocal8Bit(argv[arg]));
        if (!list->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", argv[arg]);
            return 1;
        }
    }
    int withinLine = 0;
    int acrossLines = 0;
    for (const QString &phrase : phrases) {
        const bool plain = found(phrase, Poppler::Page::NoSearchFlags);
        const bool across = plain || found(phrase, Poppler::Page::AcrossLines);
        withinLine += plain;
        acrossLines += across;
        if (!across && missed.isOpen())
            missed.write(phrase.toUtf8() + '\n');
        if (!plain && missedInLine.isOpen())
            missedInLine.write(phrase.toUtf8() + '\n');
    }
    std::printf("%d/%lld %d/%lld\n", withinLine, static_cast<long long>(phrases.size()),
                acrossLines, static_cast<long long>(phrases.size()));
    return 0;
}
