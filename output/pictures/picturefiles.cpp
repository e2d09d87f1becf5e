/*
 * Writes a numbered set of pictures so that the whole set appears at once. open() checks the
 * pattern and refuses inputs that bear a set name in the output folder. add() writes each picture
 * to its own exclusively created temporary, all named from one random prefix. commit() resolves
 * every target, flushes the file system, then renames all temporaries with signals held, undoing
 * earlier renames if one fails. The prefix and part count are registered with ReplacementFile so a
 * signal can remove the parts, and addInOrder() feeds add() from worker futures in index order.
 */
#include "output/pictures/picturefiles.h"

#include "output/printing.h"
#include "output/replacementfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <deque>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureFiles", text);
}

// Closes and deletes each temporary, then empties the list so count() is 0; a failed remove is not
// reported.
void removeAll(std::vector<std::unique_ptr<QFile>> &files)
{
    for (auto &file : files) {
        file->close();
        QFile::remove(file->fileName());
    }
    files.clear();
}

// On Linux one syncfs on the folder's file system covers every part at once, so files goes unused;
// elsewhere each part is reopened by name to get a descriptor and flushed.
bool syncAll(const QString &folder, const std::vector<std::unique_ptr<QFile>> &files, QString *error)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(files)
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Cleared first so that a failure leaving errno at 0 reports EIO rather than a stale code.
    errno = 0;
    if (fd < 0 || syncfs(fd) != 0) {
        *error = ReplacementFile::systemReason(errno ? errno : EIO);
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    return true;
#else
    Q_UNUSED(folder)
    for (const auto &file : files) {
        QFile part(file->fileName());
        if (!part.open(QIODevice::ReadWrite)) {
            *error = part.errorString();
            return false;
        }
#ifndef Q_OS_WIN
        fsync(part.handle());
#endif
    }
    return true;
#endif
}

} // namespace

PictureFiles::PictureFiles() = default;

// With no commit the set is abandoned and every temporary deleted; the signal registration is
// released either way.
PictureFiles::~PictureFiles()
{
    if (committed.isEmpty())
        removeAll(parts);
    if (guarded)
        ReplacementFile::releaseSet();
}

// Example: pattern shots/chat.png, index 0, count 16 gives digits max(2, 2) = 2 and
// shots/chat-01.png; count 150 gives chat-001.png. Pattern chat with suffix png gives chat-01.png,
// and a bare name gets no ./ unless the pattern had one.
QString PictureFiles::nameOf(const QString &pattern, int index, int count, const QString &suffix)
{
    const QFileInfo info(pattern);
    const QString own = info.suffix();
    const QString stem = own.isEmpty() ? info.fileName() : info.completeBaseName();
    const int digits = qMax(2, int(QString::number(count).size()));
    const QString name = QStringLiteral("%1-%2.%3")
                                 .arg(stem)
                                 .arg(index + 1, digits, 10, QLatin1Char('0'))
                                 .arg(own.isEmpty() ? suffix : own);
    return info.path() == QLatin1String(".") && !pattern.startsWith(QLatin1String("./"))
            ? name
            : info.path() + QLatin1Char('/') + name;
}

// The count is unknown yet, so inputs are matched against the name shape for any count; a match in
// the same folder sets inputRefused, letting the caller tell this refusal from others.
bool PictureFiles::open(const QString &outputPattern, const QString &defaultSuffix,
                        const QStringList &inputFiles, QString *error)
{
    pattern = outputPattern;
    suffix = defaultSuffix;
    inputs = inputFiles;
    const QFileInfo info(pattern);
    if (info.isDir()) {
        *error = tr("这是一个文件夹，不是文件");
        return false;
    }
    if (!info.dir().exists()) {
        *error = tr("文件夹不存在：%1").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    folder = info.absolutePath();
    // Any count's names: stem-, digits, the suffix.
    const QString own = info.suffix();
    const QString stem = own.isEmpty() ? info.fileName() : info.completeBaseName();
    // Stem and suffix are escaped so dots or brackets match literally: for chat.png it matches
    // chat-07.png and chat-123.png, not chat-7.png.
    const QRegularExpression named(
            QStringLiteral("^%1-[0-9]{2,}\\.%2$")
                    .arg(QRegularExpression::escape(stem),
                         QRegularExpression::escape(own.isEmpty() ? suffix : own)));
    for (const QString &input : inputs) {
        const QFileInfo in(input);
        if (input == QLatin1String("-") || !named.match(in.fileName()).hasMatch())
            continue;
        if (ReplacementFile::sameFile(in.absolutePath(), folder)) {
            inputRefused = true;
            *error = tr("输入文件 %1 会被覆盖").arg(in.fileName());
            return false;
        }
    }
    return true;
}

bool PictureFiles::add(const QByteArray &data, QString *error)
{
    auto file = std::make_unique<QFile>();
    const QString stem = QFileInfo(pattern).completeBaseName();
    // The temporaries share one name nobody can guess, numbered: stem.<token>.0.part and on,
    // so that an interrupted export can remove them all without keeping each name.
    bool opened = false;
    // A new random token is drawn only while no part exists: on the first call, or on a retry
    // after a name clash. Later parts keep the prefix so the signal handler can rebuild each name
    // from prefix and count.
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        if (parts.empty() && (attempt > 0 || temporaryPrefix.isEmpty())) {
            temporaryPrefix = folder + QLatin1Char('/') + stem + QLatin1Char('.')
                    + QString::number(QRandomGenerator::system()->generate64(), 36)
                    + QLatin1Char('.');
            if (guarded)
                ReplacementFile::releaseSet();
            guarded = ReplacementFile::guardSet(temporaryPrefix);
        }
        // Counted before it exists: a signal while it is made removes it too.
        if (guarded)
            ReplacementFile::guardSetCount(int(parts.size()) + 1);
        file->setFileName(temporaryPrefix + QString::number(parts.size()) + QStringLiteral(".part"));
        errno = 0;
        opened = file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        // Another attempt under a new token only for the first: the others keep the set's.
        if (!opened && (!parts.empty() || !QFileInfo::exists(file->fileName())))
            break;
    }
    // Read before any QString work can change it; 0 means Qt failed without a system code.
    if (!opened) {
        const int saved = errno;
        *error = saved ? ReplacementFile::systemReason(saved) : tr("无法创建临时文件");
        return false;
    }
    parts.push_back(std::move(file));
    QFile &part = *parts.back();
    errno = 0;
    // A short write fails the call, but the part is already in parts, so the destructor still
    // removes it.
    if (part.write(data) != data.size()) {
        const int saved = errno;
        *error = saved ? ReplacementFile::systemReason(saved) : part.errorString();
        return false;
    }
    // Closed once written: a tall picture's hundreds of bands hold no descriptors. They go on
    // the disk together, before the first is named.
    part.close();
    if (part.error() != QFileDevice::NoError) {
        *error = part.errorString();
        return false;
    }
    return true;
}

// Every target is resolved and checked against the inputs before anything is renamed, so a bad
// name fails with the disk untouched.
bool PictureFiles::commit(QString *error)
{
    const int n = count();
    if (n == 0) {
        *error = tr("没有可写的图片");
        return false;
    }
    QStringList targets;
    for (int i = 0; i < n; ++i) {
        QString problem;
        const QString target =
                ReplacementFile::resolveTarget(nameOf(pattern, i, n, suffix), &problem);
        if (target.isEmpty()) {
            *error = problem;
            return false;
        }
        for (const QString &input : qAsConst(inputs)) {
            if (input != QLatin1String("-") && ReplacementFile::sameFile(input, target)) {
                *error = tr("输入文件 %1 会被覆盖").arg(QFileInfo(input).fileName());
                return false;
            }
        }
        targets.append(target);
    }
    // Every picture is on the disk before the first takes its name: one flush of the file
    // system, not one a picture.
    if (!syncAll(folder, parts, error))
        return false;
    // A signal waits until the names are taken, or given back: the set is never half named.
    ReplacementFile::holdSignals(true);
    const bool named = rename(targets, error);
    ReplacementFile::holdSignals(false);
    if (!named)
        return false;
#ifndef Q_OS_WIN
    // The folder is flushed so the new names survive a crash; a failure here is ignored, since the
    // pictures already bear their names.
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
#endif
    committed = targets;
    return true;
}

// Renames part i to target i in index order. If target i fails, targets 0 to i - 1 are renamed
// back to their temporary names and the error is the failed rename's. On success the set count
// drops to 0, so a later signal removes none of the named files.
bool PictureFiles::rename(const QStringList &targets, QString *error)
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        errno = 0;
        if (std::rename(QFile::encodeName(parts[size_t(i)]->fileName()).constData(),
                        QFile::encodeName(targets.at(i)).constData())
            != 0) {
            // The names taken so far go back to being temporaries where they were new; a
            // replaced file cannot come back, which a rename in one folder does not meet.
            *error = ReplacementFile::systemReason(errno);
            for (int j = 0; j < i; ++j)
                std::rename(QFile::encodeName(targets.at(j)).constData(),
                            QFile::encodeName(parts[size_t(j)]->fileName()).constData());
            return false;
        }
    }
    if (guarded)
        ReplacementFile::guardSetCount(0);
    return true;
}

QString cannotEncode()
{
    return QCoreApplication::translate("BandStream", "无法编码图片");
}

// Keeps a window of futures ahead of the one being written. Example: from 0, inFlight always 3: at
// i = 0 pictures 0, 1 and 2 start; at i = 1 only 3 starts. Results come off the front, so add()
// sees them in index order however the workers finish.
bool addInOrder(PictureFiles &files, int from, int total,
                const std::function<QFuture<QByteArray>(int)> &start,
                const std::function<int(int)> &inFlight,
                const std::function<void(int, int)> &progress, const std::atomic_bool *cancel,
                QString *error)
{
    std::deque<QFuture<QByteArray>> working;
    int next = from;
    QString failure;
    for (int i = from; i < total; ++i) {
        if (cancel && cancel->load())
            break;
        while (next < total && next - i < inFlight(i))
            working.push_back(start(next++));
        const QByteArray data = working.front().result();
        working.pop_front();
        if (data.isEmpty())
            failure = cannotEncode();
        else
            files.add(data, &failure);
        if (!failure.isEmpty())
            break;
        if (progress)
            progress(i + 1, total);
    }
    // Outstanding encodes are waited for even after a failure or cancel, so none is running when
    // the call returns.
    for (auto &future : working)
        future.waitForFinished();
    if (cancel && cancel->load()) {
        *error = Printing::cancelledMessage();
        return false;
    }
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    return true;
}
