#include "output/textlayer.h"

#include "logging/logging.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <mutex>

#ifndef PAGIMO_TESSDATA_DIR
#define PAGIMO_TESSDATA_DIR "/usr/share/tesseract-ocr/5/tessdata"
#endif

namespace TextLayer {

QString defaultLanguages()
{
    return QStringLiteral("chi_sim+eng");
}

bool validLanguages(const QString &languages)
{
    static const QRegularExpression list(
            QStringLiteral("^[a-z0-9_]{1,32}(\\+[a-z0-9_]{1,32}){0,7}$"));
    return list.match(languages).hasMatch();
}

QString dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QDir::cleanPath(prefix);
#ifdef Q_OS_WIN
    // Shipped beside the program.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessdata");
#else
    return QStringLiteral(PAGIMO_TESSDATA_DIR);
#endif
}

QStringList missingLanguages(const QString &languages)
{
    QStringList missing;
    const QString folder = dataFolder();
    for (const QString &language : languages.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (!QFileInfo(folder + QLatin1Char('/') + language + QStringLiteral(".traineddata"))
                     .isFile())
            missing << language;
    }
    return missing;
}

QString packageOf(const QString &language)
{
    return QStringLiteral("tesseract-ocr-") + QString(language).replace(QLatin1Char('_'), '-');
}

QString missingMessage(const QStringList &missing)
{
    QStringList packages;
    for (const QString &language : missing)
        packages << packageOf(language);
    return QCoreApplication::translate("TextLayer",
                                       "识别文字需要的语言数据没有安装：%1（请安装软件包 %2）")
            .arg(missing.join(QStringLiteral(", ")), packages.join(QLatin1Char(' ')));
}

QString unreadableMessage(const QString &languages)
{
    const QStringList missing = missingLanguages(languages);
    if (!missing.isEmpty())
        return missingMessage(missing);
    return QCoreApplication::translate("TextLayer", "无法载入识别文字的语言数据：%1").arg(languages);
}

namespace {

// A thread's engine, loaded with one list of languages and kept for the thread's next band.
struct Engine
{
    tesseract::TessBaseAPI api;
    QString languages;
    bool ready = false;
};

// Leptonica, the engine's picture library, writes its remarks on odd pictures ("box outside
// rectangle") straight to the terminal: they go to the job log instead.
void leptonicaRemark(const char *text)
{
    qCDebug(lcJob) << "leptonica:" << QByteArray(text).trimmed();
}

Engine *engineFor(const QString &languages)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { leptSetStderrHandler(leptonicaRemark); });
    thread_local std::unique_ptr<Engine> engine;
    if (engine && engine->languages == languages)
        return engine->ready ? engine.get() : nullptr;
    engine = std::make_unique<Engine>();
    engine->languages = languages;
    // Its remarks go to the log, not the terminal.
#ifdef Q_OS_WIN
    engine->api.SetVariable("debug_file", "nul");
#else
    engine->api.SetVariable("debug_file", "/dev/null");
#endif
    const QByteArray folder = QFile::encodeName(dataFolder());
    engine->ready = engine->api.Init(folder.constData(), languages.toLatin1().constData(),
                                     tesseract::OEM_LSTM_ONLY)
            == 0;
    if (!engine->ready) {
        qCWarning(lcJob) << "cannot load the languages" << languages << "from" << folder;
        return nullptr;
    }
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    return engine.get();
}

bool cancelled(void *flag, int)
{
    return flag && static_cast<const std::atomic_bool *>(flag)->load();
}

} // namespace

bool read(const QImage &rows, const QPoint &origin, const QString &languages, QVector<Word> *words,
          const std::atomic_bool *cancel)
{
    words->clear();
    if (rows.isNull())
        return true;
    Engine *engine = validLanguages(languages) ? engineFor(languages) : nullptr;
    if (!engine)
        return false;
    // Read as shown on the white page: what is transparent is white, not black.
    QImage shown = rows;
    if (rows.hasAlphaChannel()) {
        shown = QImage(rows.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        QPainter(&shown).drawImage(0, 0, rows);
    }
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI &api = engine->api;
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // Screen pixels: about 96 to the inch.
    api.SetSourceResolution(96);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelled;
    monitor.cancel_this = const_cast<std::atomic_bool *>(cancel);
    if (api.Recognize(&monitor) != 0 || (cancel && cancel->load())) {
        api.Clear();
        return true;
    }
    struct Found
    {
        Word word;
        bool cutAtTop = false;
        bool cutAtBottom = false;
        int lineTop = 0;
        int lineBottom = 0;
    };
    QVector<Found> found;
    QVector<int> heights;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    int line = -1;
    // Every word of a line stands on the line's foot and takes its height, so that viewers
    // read the line as one.
    int lineTop = 0, lineBottom = 0;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                ++line;
                int lineLeft = 0, lineRight = 0;
                if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &lineLeft, &lineTop, &lineRight,
                                     &lineBottom))
                    lineTop = lineBottom = 0;
            }
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            const QString word = QString::fromUtf8(text.get()).trimmed();
            if (word.isEmpty() || right <= left || bottom <= top)
                continue;
            Found entry;
            entry.word = Word{word, QRect(left, top, right - left, bottom - top), qMax(0, line)};
            entry.cutAtTop = top <= 1;
            entry.cutAtBottom = bottom >= grey.height() - 1;
            entry.lineTop = lineTop;
            entry.lineBottom = lineBottom;
            if (!entry.cutAtTop && !entry.cutAtBottom)
                heights << entry.word.box.height();
            found << entry;
        } while (it->Next(tesseract::RIL_WORD));
    }
    api.Clear();
    // A word at the band's edge that stands less than half as tall as the band's words is
    // mostly in the band beside.
    std::sort(heights.begin(), heights.end());
    const int typical = heights.isEmpty() ? 0 : heights.at(heights.size() / 2);
    for (const Found &entry : qAsConst(found)) {
        if ((entry.cutAtTop || entry.cutAtBottom) && entry.word.box.height() * 2 < typical)
            continue;
        Word word = entry.word;
        if (entry.lineBottom > entry.lineTop)
            word.box.setCoords(word.box.left(), entry.lineTop, word.box.right(),
                               entry.lineBottom - 1);
        word.box.translate(origin);
        words->append(word);
    }
    return true;
}

namespace {

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

} // namespace

QByteArray pageText(const QVector<Word> &words, const QTransform &pictureToPage,
                    const QByteArray &font)
{
    QByteArray text;
    int line = -1;
    for (const Word &word : words) {
        QByteArray codes;
        int count = 0;
        for (const QChar c : word.text) {
            if (c.isSurrogate())
                continue;
            codes += QByteArray::number(c.unicode() | 0x10000, 16).mid(1);
            ++count;
        }
        if (count == 0)
            continue;
        const QRectF box = pictureToPage.mapRect(QRectF(word.box));
        if (box.width() <= 0 || box.height() <= 0)
            continue;
        if (word.line != line) {
            if (line >= 0)
                text += "ET\n";
            text += "BT\n3 Tr\n";
            line = word.line;
        }
        // The font is as tall as the box; its glyphs are stretched to the box's width. They
        // stand upright on the page: where the space runs down the page as the picture does,
        // the text's own y turns up, and the foot is the box's lower edge either way.
        const double size = box.height();
        const double natural = count * glyphWidth / 1000.0 * size;
        const bool down = pictureToPage.m22() > 0;
        text += "/" + font + ' ' + number(size) + " Tf " + number(100 * box.width() / natural)
                + (down ? " Tz 1 0 0 -1 " : " Tz 1 0 0 1 ") + number(box.left()) + ' '
                + number(down ? box.bottom() : box.top()) + " Tm <" + codes + "> Tj\n";
    }
    if (line >= 0)
        text += "ET\n";
    return text;
}

QByteArray fontProgram()
{
    QFile file(QStringLiteral(":/fonts/glyphless.ttf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray cidToGidMap()
{
    // Every code draws glyph 1, the empty one.
    QByteArray map(2 * 65536, '\0');
    for (int i = 0; i < 65536; ++i)
        map[2 * i + 1] = 1;
    return map;
}

QByteArray toUnicodeMap()
{
    // A range may only vary in its last byte: one range per 256 codes, 100 ranges a section,
    // the surrogates left out.
    QVector<int> blocks;
    for (int high = 0; high < 256; ++high) {
        if (high < 0xd8 || high > 0xdf)
            blocks << high;
    }
    QByteArray ranges;
    for (int first = 0; first < blocks.size(); first += 100) {
        const int count = qMin(100, int(blocks.size()) - first);
        ranges += QByteArray::number(count) + " beginbfrange\n";
        for (int k = first; k < first + count; ++k) {
            const QByteArray high = QByteArray::number(blocks.at(k) | 0x100, 16).mid(1);
            ranges += '<' + high + "00> <" + high + "ff> <" + high + "00>\n";
        }
        ranges += "endbfrange\n";
    }
    return "/CIDInit /ProcSet findresource begin\n"
           "12 dict begin\n"
           "begincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n"
           "/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            + ranges
            + "endcmap\n"
              "CMapName currentdict /CMap defineresource pop\n"
              "end\n"
              "end\n";
}

} // namespace TextLayer
