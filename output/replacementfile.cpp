#include "output/replacementfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

extern "C" void removePendingAndExit(int signal)
{
    for (int i = 0; i < slotCount; ++i) {
        if (pendingUsed[i].load()) {
#ifdef Q_OS_WIN
            std::remove(pendingPaths[i]);
#else
            unlink(pendingPaths[i]);
#endif
        }
    }
    _exit(128 + signal);
}

// Flushes a file, or with a folder the names in it, to the disk.
bool syncToDisk(const QString &path, bool folder)
{
#ifdef Q_OS_WIN
    if (folder)
        return true; // a rename with MOVEFILE_WRITE_THROUGH is already on the disk
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | (folder ? O_DIRECTORY : 0) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0 || (folder && errno == EINVAL);
    const int saved = errno;
    close(fd);
    errno = saved;
    return synced;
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

ReplacementFile::ReplacementFile(const QString &target)
    : target(target)
{
    for (int attempt = 0; part.isEmpty() || QFileInfo::exists(part); ++attempt) {
        part = target
                + QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(attempt);
    }
    slot = claimSlot(part);
}

ReplacementFile::~ReplacementFile()
{
    if (!committed)
        QFile::remove(part);
    releaseSlot(slot);
}

QString ReplacementFile::systemReason(int error)
{
    if (error == ENOSPC)
        return tr("磁盘空间不足");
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
    errno = 0;
    if (!syncToDisk(part, false))
        return fail(systemReason(errno));
    if (check) {
        const QString problem = check(part);
        if (!problem.isEmpty())
            return fail(problem);
    }
    errno = 0;
    if (!replaceFile(part, target))
        return fail(systemReason(errno));
    committed = true;
    syncToDisk(QFileInfo(target).absolutePath(), true);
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
