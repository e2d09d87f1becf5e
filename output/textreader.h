#pragma once

#include "output/textlayer.h"

#include <QtPlugin>

#include <atomic>

// What the text reader module offers: the words of a band of the picture. The module (the
// package pagimo-ocr) is loaded when text is first asked for (TextLayer::read), so that the
// program starts and runs without it and its engine's libraries.
class TextReader
{
public:
    virtual ~TextReader() = default;

    // Reads the words of rows, a band of the picture whose top-left pixel is origin, with the
    // languages' data in dataFolder; as TextLayer::read.
    virtual bool read(const QImage &rows, const QPoint &origin, const QString &languages,
                      const QString &dataFolder, QVector<TextLayer::Word> *words,
                      const std::atomic_bool *cancel) = 0;
};

#define TextReader_iid "org.pagimo.TextReader/1"
Q_DECLARE_INTERFACE(TextReader, TextReader_iid)
