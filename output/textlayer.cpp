#include "output/textlayer.h"

#include "logging/logging.h"

#include "output/textreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QRegularExpression>

#include <mutex>

#ifndef PAGIMO_TESSDATA_DIR
#define PAGIMO_TESSDATA_DIR "/usr/share/tesseract-ocr/5/tessdata"
#endif
#ifndef PAGIMO_MODULE_DIR
#define PAGIMO_MODULE_DIR "../lib/pagimo"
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
    if (!available())
        return moduleMessage();
    const QStringList missing = missingLanguages(languages);
    if (!missing.isEmpty())
        return missingMessage(missing);
    return QCoreApplication::translate("TextLayer", "无法载入识别文字的语言数据：%1").arg(languages);
}

QString modulePackage()
{
    return QStringLiteral("pagimo-ocr");
}

QString moduleMessage()
{
    return QCoreApplication::translate("TextLayer", "识别文字需要安装软件包 %1").arg(modulePackage());
}

namespace {

// Where the module is looked for: PAGIMO_OCR_MODULE when set, then beside the program (a build,
// or Windows), then where the package installs it, found from the program's folder.
QStringList moduleCandidates()
{
    const QString given = qEnvironmentVariable("PAGIMO_OCR_MODULE");
    if (!given.isEmpty())
        return {given};
    const QString folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    return {folder + QStringLiteral("/pagimo_ocr.dll")};
#else
    return {folder + QStringLiteral("/pagimo_ocr.so"),
            QDir::cleanPath(folder + QStringLiteral("/" PAGIMO_MODULE_DIR "/pagimo_ocr.so"))};
#endif
}

TextReader *loadedReader(bool load)
{
    static std::mutex mutex;
    static bool tried = false;
    static TextReader *reader = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (tried || !load)
        return reader;
    tried = true;
    // The engine's OpenMP threads read their limit once, as their library loads with the
    // module: one each, so that the bands read side by side share the cores.
    if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
        qputenv("OMP_THREAD_LIMIT", "1");
    for (const QString &path : moduleCandidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        QPluginLoader loader(path);
        reader = qobject_cast<TextReader *>(loader.instance());
        if (reader)
            break;
        qCWarning(lcJob) << "cannot load the text reader" << path << loader.errorString();
    }
    return reader;
}

} // namespace

bool moduleInstalled()
{
    if (loadedReader(false))
        return true;
    for (const QString &path : moduleCandidates()) {
        if (QFileInfo(path).isFile())
            return true;
    }
    return false;
}

bool available()
{
    return loadedReader(true) != nullptr;
}

bool read(const QImage &rows, const QPoint &origin, const QString &languages, QVector<Word> *words,
          const std::atomic_bool *cancel)
{
    words->clear();
    if (rows.isNull())
        return true;
    TextReader *reader = validLanguages(languages) ? loadedReader(true) : nullptr;
    return reader && reader->read(rows, origin, languages, dataFolder(), words, cancel);
}

} // namespace TextLayer
