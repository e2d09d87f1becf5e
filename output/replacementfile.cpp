#include "output/replacementfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Temporaries a signal handler may have to remove: fixed buffers, so the handler needs no
// allocation.
constexpr int slotCount = 4;
constexpr int pathLength = 4096;
char pendingPaths[slotCount][pathLength];
std::atomic<bool> pendingUsed[slotCount];

// Exports run one at a time on one thread; the path is in place before the slot counts.
int claimSlot(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= pathLength)
        return -1;
    for (int i = 0; i < slotCount; ++i) {
        if (pendingUsed[i].load())
            continue;
        std::memcpy(pendingPaths[i], encoded.constData(), size_t(encoded.size()) + 1);
        pendingUsed[i].store(true);
        return i;
    }
    return -1;
}

void releaseSlot(int slot)
{
    if (slot >= 0)
        pendingUsed[slot].store(false);
}

// A numbered set: its prefix, and how many of its names may exist (-1: no set).
char pendingSet[pathLength];
std::atomic<int> pendingSetCount{-1};

void removePath(const char *path)
{
#ifdef Q_OS_WIN
    std::remove(path);
#else
    unlink(path);
#endif
}

extern "C" void removePendingAndExit(int signal)
{
    for (int i = 0; i < slotCount; ++i) {
        if (pendingUsed[i].load())
            removePath(pendingPaths[i]);
    }
    const int count = pendingSetCount.load();
    if (count > 0) {
        // prefix, the number, ".part", in a buffer of its own: no allocation, no formatting
        // call.
        char path[pathLength + 32];
        const size_t length = std::strlen(pendingSet);
        std::memcpy(path, pendingSet, length);
        for (int n = 0; n < count; ++n) {
            char digits[12];
            int d = 0;
            for (int v = n; d == 0 || v > 0; v /= 10)
                digits[d++] = char('0' + v % 10);
            size_t at = length;
            while (d > 0)
                path[at++] = digits[--d];
            std::memcpy(path + at, ".part", 6);
            removePath(path);
        }
    }
    _exit(128 + signal);
}

// Puts an open file's content on the disk.
bool syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return fsync(file.handle()) == 0;
#endif
}

// Puts the names in a folder on the disk.
void syncFolder(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path) // a rename with MOVEFILE_WRITE_THROUGH is already on the disk
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
#endif
}

// The replacement keeps what the replaced file had: its mode and, where this user may set them,
// its owner and group, as editors do. A new file keeps the mode the user's umask gave it.
void keepAttributes(QFile &file, const QString &target)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file)
    Q_UNUSED(target)
#else
    struct stat existing;
    if (::stat(QFile::encodeName(target).constData(), &existing) != 0)
        return;
    const int fd = file.handle();
    // The owner can be given only by root, the group only by its members; what cannot be given
    // stays this user's.
    const bool owned = fchown(fd, existing.st_uid, existing.st_gid) == 0
            || fchown(fd, uid_t(-1), existing.st_gid) == 0;
    Q_UNUSED(owned)
    // After the owner: a change of owner clears the set-id bits.
    fchmod(fd, existing.st_mode & 07777);
#endif
}

// Puts from in the place of to in one step, replacing an existing file.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ReplacementFile", text);
}

} // namespace

QString ReplacementFile::resolveTarget(const QString &path, QString *error)
{
    QFileInfo info(path);
    // Follow links to what they point to, however many; a dangling one names the file to make.
    for (int hops = 0; info.isSymLink() && hops < 32; ++hops)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink()) {
        if (error)
            *error = tr("符号链接太多层");
        return QString();
    }
    if (info.exists() && info.isDir()) {
        if (error)
            *error = tr("这是一个文件夹，不是文件");
        return QString();
    }
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = tr("这不是普通文件（设备、管道或套接字），不能写入");
        return QString();
    }
    if (!info.dir().exists()) {
        if (error)
            *error = tr("文件夹不存在：%1").arg(QDir::toNativeSeparators(info.absolutePath()));
        return QString();
    }
    return info.absoluteFilePath();
}

bool ReplacementFile::sameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty()
            && first.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
            && ::stat(QFile::encodeName(b).constData(), &second) == 0
            && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

ReplacementFile::ReplacementFile(const QString &target)
    : target(target)
{ }

ReplacementFile::~ReplacementFile()
{
    if (file.isOpen())
        file.close();
    if (!committed && !file.fileName().isEmpty())
        QFile::remove(file.fileName());
    releaseSlot(slot);
}

bool ReplacementFile::open(QString *error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target + QLatin1Char('.')
                + QString::number(QRandomGenerator::system()->generate64(), 36)
                + QStringLiteral(".part");
        file.setFileName(name);
        errno = 0;
        // NewOnly creates exclusively: an existing name, or a link planted there, is refused
        // instead of followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            slot = claimSlot(name);
            return true;
        }
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            break; // not a clash of names: the folder refuses it
    }
    const int saved = errno;
    file.setFileName(QString());
    if (error)
        *error = saved ? systemReason(saved) : tr("无法创建临时文件");
    return false;
}

QString ReplacementFile::systemReason(int error)
{
    if (error == ENOSPC)
        return tr("磁盘空间不足");
    if (error == EACCES || error == EPERM)
        return tr("没有写入这里的权限");
    if (error == EROFS)
        return tr("磁盘是只读的");
    if (error == ENOENT)
        return tr("文件夹不存在");
    if (error == EISDIR)
        return tr("这是一个文件夹");
#ifdef EDQUOT
    if (error == EDQUOT)
        return tr("超出了磁盘配额");
#endif
    return QString::fromLocal8Bit(std::strerror(error));
}

bool ReplacementFile::commit(const std::function<QString(const QString &)> &check, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!file.isOpen())
        return fail(tr("无法创建临时文件"));
    errno = 0;
    if (!syncToDisk(file))
        return fail(systemReason(errno));
    keepAttributes(file, target);
    const QString part = file.fileName();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (check) {
        const QString problem = check(part);
        if (!problem.isEmpty())
            return fail(problem);
    }
    errno = 0;
    if (!replaceFile(part, target))
        return fail(systemReason(errno));
    committed = true;
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void ReplacementFile::removeOnSignals()
{
#ifdef Q_OS_WIN
    std::signal(SIGINT, removePendingAndExit);
    std::signal(SIGTERM, removePendingAndExit);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = removePendingAndExit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool ReplacementFile::guardSet(const QString &prefix)
{
    const QByteArray encoded = QFile::encodeName(prefix);
    if (encoded.size() >= pathLength || pendingSetCount.load() >= 0)
        return false;
    std::memcpy(pendingSet, encoded.constData(), size_t(encoded.size()) + 1);
    pendingSetCount.store(0);
    return true;
}

void ReplacementFile::guardSetCount(int count)
{
    if (pendingSetCount.load() >= 0)
        pendingSetCount.store(count);
}

void ReplacementFile::releaseSet()
{
    pendingSetCount.store(-1);
}

void ReplacementFile::holdSignals(bool hold)
{
#ifdef Q_OS_WIN
    Q_UNUSED(hold)
#else
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &stopping, nullptr);
#endif
}
