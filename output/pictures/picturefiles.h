#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFile;

// Numbered pictures written beside their names and given those names only once all of them are
// whole: shots/chat.png becomes shots/chat-01.png … shots/chat-16.png, with as many digits as
// the count needs (two at least), so that the names sort in page order. A failed or abandoned
// set leaves no new file and the existing ones as they were.
class PictureFiles
{
public:
    PictureFiles();
    // Removes the temporaries unless they were committed.
    ~PictureFiles();
    PictureFiles(const PictureFiles &) = delete;
    PictureFiles &operator=(const PictureFiles &) = delete;

    // The pattern's name of picture index (from 0) of count; suffix stands in for a pattern
    // without one.
    static QString nameOf(const QString &pattern, int index, int count, const QString &suffix);

    // Checks the pattern: its folder must exist, and no input may bear a name of the set (an
    // input is never replaced). False, with error set, when the set cannot be written there.
    bool open(const QString &pattern, const QString &suffix, const QStringList &inputs,
              QString *error);
    // Writes the next picture to a temporary of its own; false, with error set, when the disk
    // refuses it.
    bool add(const QByteArray &data, QString *error);
    int count() const { return int(parts.size()); }
    // Whether open() refused because an input bears a name of the set.
    bool refusedInput() const { return inputRefused; }

    // Puts every temporary on the disk and gives each its name, replacing a file of that name.
    // False, with error set, when one cannot be; no new name is then taken.
    bool commit(QString *error);
    // The names the pictures took; empty before commit().
    QStringList names() const { return committed; }

private:
    // Gives every temporary its target's name, or, failing one, none.
    bool rename(const QStringList &targets, QString *error);

    QString pattern;
    QString suffix;
    QString folder;
    QStringList inputs;
    std::vector<std::unique_ptr<QFile>> parts;
    QStringList committed;
    // The temporaries' shared start, and whether signals remove them.
    QString temporaryPrefix;
    bool guarded = false;
    bool inputRefused = false;
};

// Why a picture was not written when its encoder gave nothing back.
QString cannotEncode();

// Adds pictures from to total - 1 to files, in order, each made on a worker by start(index):
// while picture i is written, at most inFlight(i) are made at a time. progress gets (i + 1,
// total) after each. False, with error set, when one cannot be encoded (its data is empty), the
// disk refuses one, or cancel is set; the workers are done with it either way.
bool addInOrder(PictureFiles &files, int from, int total,
                const std::function<QFuture<QByteArray>(int)> &start,
                const std::function<int(int)> &inFlight,
                const std::function<void(int, int)> &progress, const std::atomic_bool *cancel,
                QString *error);
