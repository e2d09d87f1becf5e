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

Engine *engineFor(const QString &languages, const QString &dataFolder)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { leptSetStderrHandler(leptonicaRemark); });
    thread_local std::unique_ptr<Engine> engine;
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
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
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

} // namespace

bool TesseractReader::read(const QImage &rows, const QPoint &origin, const QString &languages,
                           const QString &dataFolder, QVector<TextLayer::Word> *words,
                           const std::atomic_bool *cancel)
{
    words->clear();
    // A band still waiting when a save is cancelled ends at once.
    if (rows.isNull() || stopped(cancel))
        return true;
    Engine *engine = engineFor(languages, dataFolder);
    if (!engine)
        return false;
    const BandImage band(rows);
    if (!band.pix() || stopped(cancel))
        return true;
    tesseract::TessBaseAPI &api = engine->api;
    api.SetImage(band.pix());
    // Screen pixels are about 96 to the inch; an enlarged band is as much finer.
    api.SetSourceResolution(int(std::lround(96 * band.scale())));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelled;
    monitor.cancel_this = const_cast<std::atomic_bool *>(cancel);
    if (api.Recognize(&monitor) != 0 || stopped(cancel)) {
        api.Clear();
        return true;
    }
    // The engine's pixels back to the band's, outward.
    const double scale = band.scale();
    auto toBand = [scale](int left, int top, int right, int bottom) {
        return QRect(QPoint(int(std::floor(left / scale)), int(std::floor(top / scale))),
                     QPoint(int(std::ceil(right / scale)) - 1, int(std::ceil(bottom / scale)) - 1));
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
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    int line = -1;
    // Every word of a line stands on the line's foot and takes its height, so that viewers
    // read the line as one.
    QRect lineBox;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                ++line;
                int left = 0, top = 0, right = 0, bottom = 0;
                lineBox = it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)
                        ? toBand(left, top, right, bottom)
                        : QRect();
            }
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            const QString word = QString::fromUtf8(text.get()).trimmed();
            if (word.isEmpty() || right <= left || bottom <= top)
                continue;
            Found entry;
            entry.word = TextLayer::Word{word, toBand(left, top, right, bottom), qMax(0, line)};
            entry.cutAtTop = entry.word.box.top() <= 1;
            entry.cutAtBottom = entry.word.box.bottom() >= rows.height() - 2;
            entry.line = lineBox;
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
        TextLayer::Word word = entry.word;
        if (entry.line.isValid())
            word.box.setCoords(word.box.left(), entry.line.top(), word.box.right(),
                               entry.line.bottom());
        word.box &= QRect(QPoint(0, 0), rows.size());
        if (word.box.isEmpty())
            continue;
        word.box.translate(origin);
        words->append(word);
    }
    return true;
}
