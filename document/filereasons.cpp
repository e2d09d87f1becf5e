/*
 * Turns a failed QFile into a translated reason: missing file, then folder, then missing
 * permission are checked in that order, and the file's own error text is the fallback.
 */
#include "document/filereasons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace FileReasons {

QString cannotRead(const QFile &file)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("FileReasons", text); };
    const QString path = file.fileName();
    // With an empty file name none of the checks run, so the system's text is returned.
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.exists())
            return tr("文件不存在");
        if (info.isDir())
            return tr("这是一个文件夹，不是文件");
        if (file.error() == QFileDevice::PermissionsError || !info.isReadable())
            return tr("没有读取这个文件的权限");
    }
    return file.errorString();
}

} // namespace FileReasons
