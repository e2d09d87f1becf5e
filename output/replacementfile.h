#pragma once

#include <QFile>
#include <QString>

#include <functional>

// A file written beside its target and put in the target's place only once it is complete and
// checked, so that a failed write never destroys the file it would have replaced.
class ReplacementFile
{
public:
    // Where writing path really goes: a regular file, or a new name in an existing folder; a
    // symbolic link is followed to what it points to, as editors do. Empty, with error set, for a
    // folder, a device, a pipe or a socket.
    static QString resolveTarget(const QString &path, QString *error);

    // Whether a and b name one file: the same device and inode (or canonical path), through
    // links. False when either does not exist.
    static bool sameFile(const QString &a, const QString &b);

    // target as resolveTarget gave it. Nothing is created yet.
    explicit ReplacementFile(const QString &target);
    // Removes the temporary unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Creates the temporary beside the target, under a name nobody can guess, only if nothing
    // (not even a link) has that name, and opens it for writing, unbuffered. False, with error
    // set, when it cannot.
    bool open(QString *error);
    QFile *device() { return &file; }
    QString temporaryPath() const { return file.fileName(); }

    // Puts the temporary on the disk, gives it the mode, owner and group of the file it
    // replaces (as far as this user may), has check look at it (an empty answer passes, any
    // other is the reason it fails), renames it over the target and puts the folder on the disk.
    // On failure the target is untouched and error says why.
    bool commit(const std::function<QString(const QString &)> &check, QString *error);

    // The sentence for a failed write with the system's error number.
    static QString systemReason(int error);

    // For command-line use: SIGINT and SIGTERM remove pending temporaries and end the process
    // with 128 + the signal's number.
    static void removeOnSignals();
    // A numbered set of temporaries, prefix + "0.part", prefix + "1.part" and on, that the same
    // signals remove too, as far as the count last told. One set at a time: false when one is
    // already guarded or the prefix is too long.
    static bool guardSet(const QString &prefix);
    static void guardSetCount(int count);
    static void releaseSet();
    // While held, SIGINT and SIGTERM wait: for steps that must not stop halfway.
    static void holdSignals(bool hold);

private:
    QString target;
    QFile file;
    int slot = -1;
    bool committed = false;
};
