// Loading a document from files: the picture read (PictureReader) and cut into bands, as a
// whole or, for output that passes rows on, band by band as its rows decode.

#include "document/document.h"

#include "document/paginator.h"

bool Document::load(const QString &path)
{
    PictureReader::LoadError error = PictureReader::LoadError::None;
    QString errorString;
    PictureReader::Origin origin;
    // For output that passes rows through, the bands are cut as the rows arrive, before the
    // observer may give those rows back.
    bool arriving = false;
    const PictureReader::RowsDecoded observer = m_rowsDecoded;
    const PictureReader::RowsDecoded cutting = [this, &arriving, &observer,
                                                &path](const QImage &picture, int rows) {
        if (rows >= 0) {
            if (!arriving)
                beginPicture(picture, QStringList{path});
            arriving = true;
            addRows(picture, rows);
        }
        if (observer)
            observer(picture, rows);
    };
    QImage image = m_passingRows
            ? PictureReader::readImage(path, &error, &errorString, cutting, nullptr, &origin,
                                       PictureMemory::Use::Passing)
            : PictureReader::readImage(path, &error, &errorString, m_rowsDecoded, nullptr, &origin);
    if (image.isNull()) {
        if (m_passingRows) {
            clear(Picture(), QStringList());
            m_paginator.reset();
        }
        m_error = error;
        m_errorString = errorString;
        return false;
    }
    if (!arriving) { // the picture came whole
        if (!adopt(std::move(image), QStringList{path}))
            return false;
        m_origin = origin;
        // A picture whose data ends early is loaded as far as it goes, and says so.
        if (error == PictureReader::LoadError::Incomplete) {
            m_error = error;
            m_errorString = errorString;
        }
        return true;
    }
    if (!finishPicture(image, origin)) { // too small to be a document
        const PictureReader::LoadError refusal = m_error;
        const QString reason = m_errorString;
        clear(Picture(), QStringList());
        m_error = refusal;
        m_errorString = reason;
        return false;
    }
    return true;
}

bool Document::loadSeries(const QStringList &unordered, bool stitch)
{
    if (unordered.size() == 1)
        return load(unordered.first());
    const QStringList paths = PictureReader::naturalOrder(unordered);
    PictureReader::LoadError error = PictureReader::LoadError::None;
    QString errorString;
    QImage joined = PictureReader::readSeries(paths, stitch, &error, &errorString, {});
    if (joined.isNull()) {
        m_error = error;
        m_errorString = errorString;
        return false;
    }
    return adopt(std::move(joined), paths);
}
