/*
 * Exercises how the export handles its output path, through Printing::exportPdf in-process and
 * through the export binary run as a child process. initTestCase saves one picture and loads it
 * into the shared Document, and every later test exports it, so initTestCase must run first. The
 * checks cover targets that must be refused, a symlink target, a full file system, the mode and
 * ownership of a replaced file, signals during export, and standard input as the source. A
 * temporary is anything named *.part in the target's folder; the refusal and signal tests require
 * that none remain.
 */
#include "document/document.h"
#include "output/printing.h"
#include "output/replacementfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Writing a PDF over a user's file: only a complete file replaces it, only regular files are
// written, and nothing is left behind.
class tst_ReplacementFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedTargets_data();
    void refusedTargets();
    void symlinkWrittenThrough();
    void fullDiskKeepsExistingFile();
    void replacementKeepsAttributes();
    void signalRemovesTemporary_data();
    void signalRemovesTemporary();
    void standardInput_data();
    void standardInput();

private:
    // Holds every target and the saved picture; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir dir;
    QString picture;
    // Loaded once from picture; its pagination's sheet count is the page count expected of each
    // written PDF.
    Document document;
};

void tst_ReplacementFile::initTestCase()
{
    // Text lines on a background of many colours: its PDF is larger than the room the full
    // disk leaves (a picture of few colours packs into a few kilobytes).
    QImage lines = TestSupport::textLines(700, 5000);
    // Only pixels with red above 128 are recoloured, so darker text pixels keep their colour. The
    // rest vary with position: x=7, y=3 gives (207, 203, 230), and red, green and blue cycle every
    // 50, 50 and 30 pixels.
    for (int y = 0; y < lines.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(lines.scanLine(y));
        for (int x = 0; x < lines.width(); ++x) {
            if (qRed(line[x]) > 128)
                line[x] = qRgb(200 + x % 50, 200 + y % 50, 220 + (x + y) % 30);
        }
    }
    picture = TestSupport::savePicture(lines, dir.path(), "long.png");
    QVERIFY(document.load(picture));
}

void tst_ReplacementFile::refusedTargets_data()
{
    // Each row names the kind of target to make and the text the error message must begin with.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder"
                            << "这是一个文件夹";
    QTest::newRow("character device") << "device"
                                      << "这不是普通文件";
    QTest::newRow("fifo") << "fifo"
                          << "这不是普通文件";
    QTest::newRow("socket") << "socket"
                            << "这不是普通文件";
    QTest::newRow("link to a fifo") << "link"
                                    << "这不是普通文件";
    QTest::newRow("missing folder") << "missing"
                                    << "文件夹不存在";
}

void tst_ReplacementFile::refusedTargets()
{
    QFETCH(QString, kind);
    const QString path = dir.filePath("target-" + kind);
    const QByteArray encoded = QFile::encodeName(path);
    // Stays -1 unless the socket row opens one, so only that row closes a descriptor after the
    // export.
    int socketFd = -1;
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "device") {
        // A private node of the null device: a real device file, and nothing of the system's.
        if (mknod(encoded.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == "socket") {
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path needs room for the terminating zero byte, hence >= rather than >.
        if (size_t(encoded.size()) >= sizeof(address.sun_path))
            QSKIP("temporary path too long for a socket");
        qstrcpy(address.sun_path, encoded.constData());
        // Binding creates the socket file at path, and the file stays on disk after close, so the
        // target still exists when it is checked below.
        QCOMPARE(bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    } else if (kind == "link") {
        const QString fifo = dir.filePath("linked-fifo");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, path));
    }
    // The missing row makes nothing; its target lies three levels deep under folders that do not
    // exist.
    const QString target = kind == "missing" ? dir.filePath("no/such/folder/out.pdf") : path;
    QString error;
    QVERIFY(!Printing::exportPdf(document, target, {}, &error));
    QFETCH(QString, reason);
    // Only a prefix is compared, so the message may go on with detail; the full text is printed on
    // failure.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    if (socketFd >= 0)
        close(socketFd);
    // Nothing was put in the target's place, and no temporary is left.
    QFileInfo info(target);
    // For the missing row the path must still not exist; for the others the target must still not
    // be a regular file, with a link accepted as it stands.
    QVERIFY(kind == "missing" ? !info.exists() : !info.isFile() || info.isSymLink());
    // QDir::System also lists fifos, sockets and device nodes, so a leftover temporary of any file
    // type is found.
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::System), QStringList());
}

void tst_ReplacementFile::symlinkWrittenThrough()
{
    const QString real = dir.filePath("real.pdf");
    const QString link = dir.filePath("link.pdf");
    QFile::remove(real);
    QFile::remove(link);
    QVERIFY(QFile::link(real, link)); // dangling until written
    QVERIFY(Printing::exportPdf(document, link));
    // Writing through the link must leave the link itself in place rather than replace it with a
    // regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    // The PDF lands in the file the link points to, with one page per sheet.
    QCOMPARE(TestSupport::readPdf(real).count, document.pagination().sheets().size());
}

void tst_ReplacementFile::fullDiskKeepsExistingFile()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString mount = dir.filePath("small");
    QVERIFY(QDir().mkpath(mount));
    // 160 KiB leaves about 12 KiB once the 148 KiB file below is written, which is less than the
    // PDF of the many-coloured picture needs.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=160k", "tmpfs", mount}) != 0)
        QSKIP("cannot mount a tmpfs here");
    // The destructor unmounts on every exit from the test, including the early return of a failed
    // QCOMPARE.
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{mount};

    const QString target = mount + "/out.pdf";
    QByteArray previous(148 * 1024, 'x');
    previous.prepend("%PDF-1.4 the user's own file\n");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(previous), qint64(previous.size()));
    }
    QString error;
    // The export must fail and report the disk-space message rather than some other error.
    QVERIFY(!Printing::exportPdf(document, target, {}, &error));
    QCOMPARE(error, QStringLiteral("磁盘空间不足"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The user's bytes are unchanged, so the export never truncated the target or wrote into it.
    QCOMPARE(file.readAll(), previous);
    // The target is the only file in the mount: the partial temporary was removed after the write
    // failed.
    QCOMPARE(QDir(mount).entryList(QDir::Files), QStringList{"out.pdf"});
}

// A private PDF stays private: the replacement has the mode, and where allowed the owner and
// group, of the file it replaces. A hard link is broken, as by editors.
void tst_ReplacementFile::replacementKeepsAttributes()
{
    const QString target = dir.filePath("private.pdf");
    const QString linked = dir.filePath("linked.pdf");
    QFile::remove(target);
    QFile::remove(linked);
    QVERIFY(Printing::exportPdf(document, target));
    const QByteArray encoded = QFile::encodeName(target);
    QCOMPARE(chmod(encoded.constData(), 0600), 0);
    // Root may give the file to another group; others keep their own.
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(chown(encoded.constData(), 0, 4321), 0);
    // A second name for the same inode shows whether the export rewrites the old file or puts a
    // new one in its place.
    QCOMPARE(::link(encoded.constData(), QFile::encodeName(linked).constData()), 0);
    struct stat before;
    QCOMPARE(stat(encoded.constData(), &before), 0);

    QVERIFY(Printing::exportPdf(document, target));
    struct stat after;
    QCOMPARE(stat(encoded.constData(), &after), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, set-id and sticky
    // bits.
    QCOMPARE(after.st_mode & 07777, mode_t(0600));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // A new inode means a new file took the target's name rather than the old file being
    // rewritten.
    QVERIFY(after.st_ino != before.st_ino);
    struct stat link;
    QCOMPARE(stat(QFile::encodeName(linked).constData(), &link), 0);
    // The other name still points to the old inode, so the hard link was broken rather than
    // followed.
    QCOMPARE(link.st_ino, before.st_ino);
}

void tst_ReplacementFile::signalRemovesTemporary_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // The expected exit codes are 128 plus the signal number: 128 + 2 = 130 for SIGINT and 128 +
    // 15 = 143 for SIGTERM.
    QTest::newRow("PDF, SIGINT") << false << int(SIGINT) << 130;
    QTest::newRow("PDF, SIGTERM") << false << int(SIGTERM) << 143;
    QTest::newRow("pictures, SIGINT") << true << int(SIGINT) << 130;
    QTest::newRow("pictures, SIGTERM") << true << int(SIGTERM) << 143;
}

void tst_ReplacementFile::signalRemovesTemporary()
{
    QFETCH(bool, pictures);
    QFETCH(int, signal);
    // Each row gets its own folder, named from the data tag, so one row's leftovers cannot satisfy
    // or spoil another row's checks.
    const QString folder = dir.filePath(QStringLiteral("signal-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QProcess process;
    if (pictures) {
        // Sheets at 600 dpi, seconds each: the signal comes once the first is written, while
        // the others are drawn.
        process.start(QStringLiteral(PAGIMO_EXPORT_BINARY),
                      {"--pictures", "sheets", "--dpi", "600", picture, folder + "/out.png"});
        QVERIFY(process.waitForStarted());
    } else {
        // Half a picture on standard input: the export waits for the rest with its temporary
        // open, so the signal always comes before the PDF could be complete.
        QFile source(picture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        process.start(QStringLiteral(PAGIMO_EXPORT_BINARY), {"-", folder + "/out.pdf"});
        QVERIFY(process.waitForStarted());
        // Standard input is never closed, so the export cannot reach end of input on its own.
        process.write(bytes.left(bytes.size() / 2));
        QVERIFY(process.waitForBytesWritten(20000));
    }
    // Waits up to 20 seconds for a temporary to appear, which shows the export has opened its
    // output before the signal is sent.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList({"*.part"}, QDir::Files).isEmpty(), 20000);
    // kill lets each row choose its signal; QProcess::terminate would only send SIGTERM.
    kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(20000));
    // A normal exit with the expected code means the export caught the signal and exited by itself
    // rather than being killed by it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QTEST(process.exitCode(), "exitCode");
    // No file at all is left in the folder: neither the temporary nor any finished output.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void tst_ReplacementFile::standardInput_data()
{
    QTest::addColumn<QString>("input");
    // Both spellings of standard input must give the same result.
    QTest::newRow("dash") << "-";
    QTest::newRow("/dev/stdin") << "/dev/stdin";
}

void tst_ReplacementFile::standardInput()
{
    QFETCH(QString, input);
    const QString output = dir.filePath("piped.pdf");
    QFile::remove(output);
    QProcess process;
    // The picture file becomes the child's standard input, which reaches its end once the file has
    // been read.
    process.setStandardInputFile(picture);
    process.start(QStringLiteral(PAGIMO_EXPORT_BINARY), {input, output});
    QVERIFY(process.waitForFinished(60000));
    // Empty standard error means the export printed no warning while reading its standard input.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(TestSupport::readPdf(output).count, document.pagination().sheets().size());
}

QTEST_MAIN(tst_ReplacementFile)
#include "tst_replacementfile.moc"
