#pragma once

#include "output/textreader.h"

#include <QObject>

// The text reader module: the words of a band read with Tesseract, from a screenshot made ready
// for it (BandImage). Each thread keeps its own engine for its next band; the engine's own
// threads are left to one (OMP_THREAD_LIMIT, set before the module loads), so that bands read
// side by side share the cores.
class TesseractReader : public QObject, public TextReader
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TextReader_iid)
    Q_INTERFACES(TextReader)

public:
    bool read(const QImage &rows, const QPoint &origin, const QString &languages,
              const QString &dataFolder, QVector<TextLayer::Word> *words,
              const std::atomic_bool *cancel) override;
};
