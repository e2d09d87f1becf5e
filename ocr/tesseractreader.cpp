#include "ocr/tesseractreader.h"

#include "ocr/bandimage.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcRead, "pagimo.job")

// A thread's engine, loaded with one list of languages and kept for the thread's next band.
struct Engine
{
    tesseract::TessBaseAPI api;
    QString languages;
    QString folder;
    bool ready = false;
};

// Leptonica, the engine's picture library, writes its remarks on odd pictures ("box outside
// rectangle") straight to the terminal: they go to the job log instead.
void leptonicaRemark(const char *text)
{
    qCDebug(lcRead) << "leptonica:" << QByteArray(text).trimmed();
}

// A thread's engines: the one for the languages asked for, and the one for their unspaced
// languages alone (the second look below). Each is kept for the thread's next band.
Engine *engineFor(const QString &languages, const QString &dataFolder, int slot)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { leptSetStderrHandler(leptonicaRemark); });
    thread_local std::unique_ptr<Engine> engines[2];
    std::unique_ptr<Engine> &engine = engines[slot];
    if (engine && engine->languages == languages && engine->folder == dataFolder)
        return engine->ready ? engine.get() : nullptr;
    engine = std::make_unique<Engine>();
    engine->languages = languages;
    engine->folder = dataFolder;
    // Its remarks go to the log, not the terminal.
#ifdef Q_OS_WIN
    engine->api.SetVariable("debug_file", "nul");
#else
    engine->api.SetVariable("debug_file", "/dev/null");
#endif
    const QByteArray folder = QFile::encodeName(dataFolder);
    engine->ready = engine->api.Init(folder.constData(), languages.toLatin1().constData(),
                                     tesseract::OEM_LSTM_ONLY)
            == 0;
    if (!engine->ready) {
        qCWarning(lcRead) << "cannot load the languages" << languages << "from" << folder;
        return nullptr;
    }
    return engine.get();
}

bool cancelled(void *flag, int)
{
    return flag && static_cast<const std::atomic_bool *>(flag)->load();
}

bool stopped(const std::atomic_bool *cancel)
{
    return cancel && cancel->load();
}

// The engine's languages for scripts written without spaces (Han, kana, Hangul). Their models
// know Latin letters too.
bool unspacedLanguage(const QString &code)
{
    return code.startsWith(QLatin1String("chi_")) || code.startsWith(QLatin1String("jpn"))
            || code.startsWith(QLatin1String("kor"));
}

// Of languages mixing unspaced ones with others ("chi_sim+eng"), the unspaced ones alone
// ("chi_sim"); empty when they do not mix.
QString unspacedPart(const QString &languages)
{
    const QStringList codes = languages.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    QStringList unspacedCodes;
    for (const QString &code : codes) {
        if (unspacedLanguage(code))
            unspacedCodes << code;
    }
    return unspacedCodes.size() < codes.size() ? unspacedCodes.join(QLatin1Char('+')) : QString();
}

// A word as the engine read it, in the engine's pixels.
struct Read
{
    QString text;
    QRect box;
    int line = 0;
    QRect lineBox;
    float confidence = 0;
    bool unspacedModel = false;
};

QRect boxOf(const tesseract::PageIterator &it, tesseract::PageIteratorLevel level)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it.BoundingBox(level, &left, &top, &right, &bottom) || right <= left || bottom <= top)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The words the engine read last, in reading order, their lines numbered from 0.
QVector<Read> wordsRead(tesseract::TessBaseAPI &api)
{
    QVector<Read> reads;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return reads;
    int line = -1;
    QRect lineBox;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            ++line;
            lineBox = boxOf(*it, tesseract::RIL_TEXTLINE);
        }
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        const QRect box = boxOf(*it, tesseract::RIL_WORD);
        if (!text || box.isNull())
            continue;
        Read read;
        read.text = QString::fromUtf8(text.get()).trimmed();
        if (read.text.isEmpty())
            continue;
        read.box = box;
        read.line = qMax(0, line);
        read.lineBox = lineBox;
        read.confidence = it->Confidence(tesseract::RIL_WORD);
        const char *language = it->WordRecognitionLanguage();
        read.unspacedModel = language && unspacedLanguage(QString::fromLatin1(language));
        reads << read;
    } while (it->Next(tesseract::RIL_WORD));
    return reads;
}

bool hasUnspaced(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return TextLayer::unspaced(c); });
}

// Where a page mixes an unspaced script with Latin, the engine weighs each word's languages, and
// now and then takes a stretch of Han for Latin letters ("xmessage(1) : E—-*?BOPER-KBSMIA (X)",
// "and #4 gettext" for "and 带有 gettext"), most often beside a Latin word. A line with a word
// read as Latin below this confidence is read again with the unspaced languages alone.
constexpr float doubtfulLatin = 90;

bool doubtful(const Read &read)
{
    return !read.unspacedModel && read.confidence < doubtfulLatin;
}

int overlap(const QRect &a, const QRect &b)
{
    return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
}

// The words of one line as first read, each doubtful one replaced by the words read again that
// stand mostly over it, when those hold the unspaced script and were read with more confidence.
// Latin read well, and Latin the second look also reads as Latin, stay as first read.
QVector<Read> withSecondLook(const QVector<Read> &line, const QVector<Read> &again)
{
    QVector<QVector<Read>> over(line.size());
    for (const Read &read : again) {
        int most = -1;
        int mostOverlap = 0;
        for (int k = 0; k < line.size(); ++k) {
            const int shared = overlap(read.box, line.at(k).box);
            if (shared > mostOverlap) {
                most = k;
                mostOverlap = shared;
            }
        }
        if (most >= 0)
            over[most] << read;
    }
    QVector<bool> replaced(line.size(), false);
    QVector<Read> taken;
    for (int k = 0; k < line.size(); ++k) {
        const Read &first = line.at(k);
        const QVector<Read> &instead = over.at(k);
        float confidence = 0;
        bool unspacedFound = false;
        for (const Read &read : instead) {
            confidence += read.confidence;
            unspacedFound = unspacedFound || hasUnspaced(read.text);
        }
        replaced[k] = doubtful(first) && unspacedFound
                && confidence / float(instead.size()) > first.confidence;
        if (replaced.at(k))
            taken << instead;
    }
    // A doubtful word that the words taken stand over for the most part goes too, even when
    // they stand more over its neighbours.
    for (int k = 0; k < line.size(); ++k) {
        const QRect &box = line.at(k).box;
        if (replaced.at(k) || !doubtful(line.at(k)))
            continue;
        int covered = 0;
        for (const Read &read : qAsConst(taken))
            covered += qMax(0, overlap(read.box, box));
        replaced[k] = covered * 2 > box.width();
    }
    QVector<Read> merged;
    for (int k = 0; k < line.size(); ++k) {
        if (!replaced.at(k)) {
            merged << line.at(k);
            continue;
        }
        for (Read read : qAsConst(over.at(k))) {
            read.line = line.at(k).line;
            read.lineBox = line.at(k).lineBox;
            merged << read;
        }
    }
    return merged;
}

// Reads again, with api (loaded with the unspaced languages alone), each line of reads that
// holds a doubtful word (the part of it from the first doubtful word to the last), and takes
// what withSecondLook() finds.
void lookAgain(tesseract::TessBaseAPI &api, Pix *pix, QVector<Read> *reads,
               tesseract::ETEXT_DESC *monitor, const std::atomic_bool *cancel)
{
    if (std::none_of(reads->cbegin(), reads->cend(), doubtful))
        return;
    api.SetImage(pix);
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    const QRect whole(0, 0, int(pixGetWidth(pix)), int(pixGetHeight(pix)));
    QVector<Read> result;
    result.reserve(reads->size());
    for (int first = 0; first < reads->size();) {
        int end = first;
        while (end < reads->size() && reads->at(end).line == reads->at(first).line)
            ++end;
        const QVector<Read> line = reads->mid(first, end - first);
        const QRect lineBox = line.first().lineBox;
        first = end;
        if (!lineBox.isValid() || std::none_of(line.cbegin(), line.cend(), doubtful)
            || stopped(cancel)) {
            result << line;
            continue;
        }
        // The stretch of the line from its first doubtful word to its last, with a margin of
        // about a character each side.
        QRect doubtfulPart;
        for (const Read &read : line) {
            if (doubtful(read))
                doubtfulPart |= read.box;
        }
        const int pad = qMax(2, lineBox.height() / 4);
        const QRect area =
                QRect(QPoint(doubtfulPart.left() - lineBox.height(), lineBox.top() - pad),
                      QPoint(doubtfulPart.right() + lineBox.height(), lineBox.bottom() + pad))
                & whole;
        api.SetRectangle(area.left(), area.top(), area.width(), area.height());
        if (api.Recognize(monitor) != 0 || stopped(cancel)) {
            result << line;
            continue;
        }
        result << withSecondLook(line, wordsRead(api));
    }
    api.Clear();
    *reads = result;
}

} // namespace

bool TesseractReader::read(const QImage &rows, const QPoint &origin, const QString &languages,
                           const QString &dataFolder, QVector<TextLayer::Word> *words,
                           const std::atomic_bool *cancel)
{
    words->clear();
    // A band still waiting when a save is cancelled ends at once.
    if (rows.isNull() || stopped(cancel))
        return true;
    Engine *engine = engineFor(languages, dataFolder, 0);
    if (!engine)
        return false;
    const QString unspacedOnly = unspacedPart(languages);
    Engine *second = unspacedOnly.isEmpty() ? nullptr : engineFor(unspacedOnly, dataFolder, 1);
    if (!unspacedOnly.isEmpty() && !second)
        return false;
    const BandImage band(rows);
    if (!band.pix() || stopped(cancel))
        return true;
    tesseract::TessBaseAPI &api = engine->api;
    api.SetImage(band.pix());
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // Screen pixels are about 96 to the inch; an enlarged band is as much finer.
    const int resolution = int(std::lround(96 * band.scale()));
    api.SetSourceResolution(resolution);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelled;
    monitor.cancel_this = const_cast<std::atomic_bool *>(cancel);
    if (api.Recognize(&monitor) != 0 || stopped(cancel)) {
        api.Clear();
        return true;
    }
    QVector<Read> reads = wordsRead(api);
    api.Clear();
    if (second) {
        second->api.SetSourceResolution(resolution);
        lookAgain(second->api, band.pix(), &reads, &monitor, cancel);
        if (stopped(cancel))
            return true;
    }
    // The engine's pixels back to the band's, outward.
    const double scale = band.scale();
    auto toBand = [scale](const QRect &box) {
        return QRect(QPoint(int(std::floor(box.left() / scale)), int(std::floor(box.top() / scale))),
                     QPoint(int(std::ceil((box.right() + 1) / scale)) - 1,
                            int(std::ceil((box.bottom() + 1) / scale)) - 1));
    };
    struct Found
    {
        TextLayer::Word word;
        bool cutAtTop = false;
        bool cutAtBottom = false;
        QRect line;
    };
    QVector<Found> found;
    QVector<int> heights;
    QVector<int> lineHeights;
    for (const Read &read : qAsConst(reads)) {
        Found entry;
        entry.word = TextLayer::Word{read.text, toBand(read.box), read.line};
        entry.cutAtTop = entry.word.box.top() <= 1;
        entry.cutAtBottom = entry.word.box.bottom() >= rows.height() - 2;
        // Every word of a line stands on the line's foot and takes its height, so that viewers
        // read the line as one.
        entry.line = read.lineBox.isValid() ? toBand(read.lineBox) : QRect();
        if (!entry.cutAtTop && !entry.cutAtBottom) {
            heights << entry.word.box.height();
            if (entry.line.isValid() && (found.isEmpty() || found.last().word.line != read.line))
                lineHeights << entry.line.height();
        }
        found << entry;
    }
    // Lines of about the band's usual height take that height, standing on their own foot:
    // viewers keep lines whose sizes differ in blocks of their own, and a phrase that runs on to
    // the next line of its paragraph is then not found.
    std::sort(lineHeights.begin(), lineHeights.end());
    const int usualLine = lineHeights.isEmpty() ? 0 : lineHeights.at(lineHeights.size() / 2);
    // A word at the band's edge that stands less than half as tall as the band's words is
    // mostly in the band beside.
    std::sort(heights.begin(), heights.end());
    const int typical = heights.isEmpty() ? 0 : heights.at(heights.size() / 2);
    for (const Found &entry : qAsConst(found)) {
        if ((entry.cutAtTop || entry.cutAtBottom) && entry.word.box.height() * 2 < typical)
            continue;
        TextLayer::Word word = entry.word;
        if (entry.line.isValid()) {
            const int height = std::abs(entry.line.height() - usualLine) * 4 <= usualLine
                    ? usualLine
                    : entry.line.height();
            word.box.setCoords(word.box.left(), entry.line.bottom() + 1 - height, word.box.right(),
                               entry.line.bottom());
        }
        word.box &= QRect(QPoint(0, 0), rows.size());
        if (word.box.isEmpty())
            continue;
        word.box.translate(origin);
        words->append(word);
    }
    return true;
}
