/*
 * Tests Document without any window: loading and failed loads, cut moves and their signals, margin
 * steps, layouts, paper changes, the undo history, and export through Printing::exportPdf.
 * initTestCase writes a 700-wide picture of six colour blocks that gives six bands, and several
 * cases share it; the others build their own strips with TestSupport. Some cases test the static
 * helpers directly: DecodingBudget's limits and peak estimates, and PictureReader::decodeImage on
 * PDF and PNG bytes. Results are compared as exact numbers, band rectangles, signal counts, undo
 * stack positions or rendered PDF page images.
 */
#include "document/document.h"
#include "output/printing.h"
#include "testsupport.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QUndoStack>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Registers the decoder enum with the meta-type system, so it can be a QTest data column.
Q_DECLARE_METATYPE(DecodingBudget::Decoder)

// The document on its own: no window, no scenes.
class tst_Document : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedLoadKeepsDocument();
    void failedLoadSaysWhy_data();
    void failedLoadSaysWhy();
    void cutMoveSignals();
    void marginSteps_data();
    void marginSteps();
    void twoDocumentsInOneProcess();
    void decodingBudget_data();
    void decodingBudget();
    void onlyBandsThatExistCount_data();
    void onlyBandsThatExistCount();
    void largePdfPageFitsBudget();
    void pngWithoutEnd();
    void undoReturnsToLoadedState();
    void paperChangeKeepsHandCuts_data();
    void paperChangeKeepsHandCuts();

private:
    // Loads the shared picture into a new Document, moves cut 1, sets the layout and margins, and
    // exports to dir. It returns the path, or an empty string if loading or export fails.
    QString exportAlone(const QString &name, Pagination::Layout layout, int margins, double move);

    QTemporaryDir dir;
    // Path of blocks.png, which failedLoadKeepsDocument expects to give six bands.
    QString picture;
};

void tst_Document::initTestCase()
{
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    picture = TestSupport::savePicture(TestSupport::colourBlocks(700, colours, 1000), dir.path(),
                                       "blocks.png");
}

void tst_Document::failedLoadKeepsDocument()
{
    Document document;
    // A successful first load gives the state that the failed load must not disturb.
    QVERIFY(document.load(picture));
    // The spy starts after the first load, so it counts only the failed one.
    QSignalSpy loaded(&document, &Document::loaded);
    const QString text = dir.filePath("text.png");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Text bytes under a .png name, so the load fails on content rather than on a missing file.
    file.write("not a picture");
    file.close();
    QVERIFY(!document.load(text));
    QVERIFY(!document.errorString().isEmpty());
    // The six bands and the file name of blocks.png remain: the failed load replaced nothing.
    QCOMPARE(document.pagination().bands.size(), 6);
    QCOMPARE(document.fileName(), picture);
    QCOMPARE(loaded.count(), 0);
}

void tst_Document::failedLoadSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // in the message, in the program's language
    QTest::newRow("missing") << "missing"
                             << "文件不存在";
    QTest::newRow("a folder") << "folder"
                              << "文件夹";
    QTest::newRow("a PDF cut short") << "truncated pdf"
                                     << "PDF文件已损坏";
    if (::geteuid() != 0) // root reads every file
        QTest::newRow("not readable") << "unreadable"
                                      << "没有读取这个文件的权限";
}

// A file that cannot be opened says why in the window's language, the common causes named.
void tst_Document::failedLoadSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = dir.filePath(kind);
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkpath(kind));
    } else if (kind == "truncated pdf") {
        // A two-page PDF, finished when the block ends, then cut to half its bytes.
        path += QStringLiteral(".pdf");
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            painter.drawText(QPointF(100, 100), QStringLiteral("page one"));
            writer.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("page two"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == "unreadable") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts like a PNG and then loses read permission, so only the permission can
        // make the load fail.
        file.write("\x89PNG");
        file.close();
        // WriteOwner alone: the owner may write the file but not read it.
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    }
    Document document;
    QVERIFY(!document.load(path));
    // The message must contain the reason listed for this kind of failure.
    QVERIFY2(document.errorString().contains(reason), qPrintable(document.errorString()));
}

void tst_Document::cutMoveSignals()
{
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(picture));
    QSignalSpy moved(&document, &Document::cutMoved);
    QSignalSpy ratio(&document, &Document::pageRatioChanged);
    // Moves the bottom of band 1 down 200 rows, from 2000 to 2200: band 1 becomes 1200 rows, and
    // band 2 shrinks to the 800 rows below it.
    document.editCut(1, 200);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), 1);
    // The taller band lowers the page ratio once, to 700 / 1200.
    QCOMPARE(ratio.count(), 1);
    QCOMPARE(document.pagination().bands.at(1).source, QRectF(0, 1000, 700, 1200));
    QCOMPARE(document.pagination().bands.at(2).source, QRectF(0, 2200, 700, 800));
    document.editCut(1, -200); // the scale never rises again
    QCOMPARE(ratio.count(), 1);
    QCOMPARE(document.pagination().pageRatio, 700.0 / 1200);
}

void tst_Document::marginSteps_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("margins");
    QTest::newRow("0") << 0 << true << 0;
    QTest::newRow("30") << 30 << true << 30;
    // Refused targets return false and leave the default of 15.
    QTest::newRow("not a step") << 12 << false << 15;
    QTest::newRow("beyond") << 35 << false << 15;
    QTest::newRow("negative") << -5 << false << 15;
}

void tst_Document::marginSteps()
{
    QFETCH(int, target);
    Document document;
    QVERIFY(document.load(picture));
    QTEST(document.editMarginsTo(target), "valid");
    QTEST(document.pagination().margins(), "margins");
    // The other layout keeps its own margins.
    document.editLayout(Pagination::FourUpLayout);
    QCOMPARE(document.pagination().margins(), 15);
}

// Exports a fresh document of the picture, alone.
QString tst_Document::exportAlone(const QString &name, Pagination::Layout layout, int margins,
                                  double move)
{
    Document document;
    document.setPlacement(Pagination::Placement::None);
    if (!document.load(picture))
        return QString();
    // The cut is moved before layout and margins, in the same order as the documents in
    // twoDocumentsInOneProcess.
    document.editCut(1, move);
    document.editLayout(layout);
    document.editMarginsTo(margins);
    const QString path = dir.filePath(name);
    return Printing::exportPdf(document, path) ? path : QString();
}

void tst_Document::twoDocumentsInOneProcess()
{
    // a: four bands a sheet, a taller column after a cut move, no margins; b: four a sheet,
    // unmoved, wide margins. Shared print state would give b the scale of a's tall column.
    Document a;
    Document b;
    a.setPlacement(Pagination::Placement::None);
    b.setPlacement(Pagination::Placement::None);
    QVERIFY(a.load(picture));
    QVERIFY(b.load(picture));
    a.editCut(1, 300);
    a.editLayout(Pagination::FourUpLayout);
    b.editLayout(Pagination::FourUpLayout);
    a.editMarginsTo(0);
    b.editMarginsTo(30);
    QVERIFY(Printing::exportPdf(a, dir.filePath("a.pdf")));
    QVERIFY(Printing::exportPdf(b, dir.filePath("b.pdf")));
    // For a, 1000 rows of band 0 over the 1300 of band 1 after its 300-row move; for b, two
    // unmoved 1000-row bands.
    QCOMPARE(a.pagination().maxColumnHeight, 2300.0);
    QCOMPARE(b.pagination().maxColumnHeight, 2000.0);

    // The same settings, each exported from a fresh document, as if no other document existed.
    const QString aloneA = exportAlone("a-alone.pdf", Pagination::FourUpLayout, 0, 300);
    const QString aloneB = exportAlone("b-alone.pdf", Pagination::FourUpLayout, 30, 0);
    QVERIFY(!aloneA.isEmpty() && !aloneB.isEmpty());
    for (const auto &pair :
         {qMakePair(QStringLiteral("a.pdf"), aloneA), qMakePair(QStringLiteral("b.pdf"), aloneB)}) {
        const TestSupport::PdfPages together = TestSupport::readPdf(dir.filePath(pair.first));
        const TestSupport::PdfPages alone = TestSupport::readPdf(pair.second);
        // Six bands at four per sheet fill two sheets.
        QCOMPARE(together.count, 2);
        QCOMPARE(together.images, alone.images);
    }
    // And the two differ: margins and scale are each document's own.
    QVERIFY(TestSupport::readPdf(dir.filePath("a.pdf")).images
            != TestSupport::readPdf(dir.filePath("b.pdf")).images);
}

void tst_Document::decodingBudget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<DecodingBudget::Decoder>("decoder");
    QTest::addColumn<bool>("within");
    // 1242 × 200000 is 248.4 million pixels, and through the PNG decoder it fits.
    QTest::newRow("tall screenshot, 248 Mpx")
            << QSize(1242, 200000) << DecodingBudget::Decoder::Png << true;
    // Small to read, large to decode: the picture and the buffers that export it.
    QTest::newRow("17000 square") << QSize(17000, 17000) << DecodingBudget::Decoder::Png << false;
    // The same size is refused through Decoder::Reader, so the decoder alone changes the answer.
    QTest::newRow("tall screenshot through a reader")
            << QSize(1242, 200000) << DecodingBudget::Decoder::Reader << false;
    QTest::newRow("20000 square, 400 Mpx")
            << QSize(20000, 20000) << DecodingBudget::Decoder::Png << false;
    // 60000 × 60000 is 3.6 billion pixels, beyond the 2147483647 an int holds; the answer must
    // still be false.
    QTest::newRow("past int range") << QSize(60000, 60000) << DecodingBudget::Decoder::Png << false;
}

void tst_Document::decodingBudget()
{
    QFETCH(QSize, size);
    QFETCH(DecodingBudget::Decoder, decoder);
    QTEST(DecodingBudget::withinBudget(size, decoder), "within");
}

void tst_Document::onlyBandsThatExistCount_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<DecodingBudget::Decoder>("decoder");
    QTest::addColumn<double>("bytesPerPixel");
    // One band: however many threads could write bands, there is one to hold.
    QTest::newRow("one band, PNG") << QSize(3000, 2000) << DecodingBudget::Decoder::Png << 10.0;
    QTest::newRow("one band, reader")
            << QSize(3000, 2000) << DecodingBudget::Decoder::Reader << 14.0;
    QTest::newRow("one band, passing")
            << QSize(3000, 2000) << DecodingBudget::Decoder::PngPassing << 7.0;
}

// The budget counts the bands export holds at once; more threads than bands hold no more.
void tst_Document::onlyBandsThatExistCount()
{
    QFETCH(QSize, size);
    QFETCH(DecodingBudget::Decoder, decoder);
    QFETCH(double, bytesPerPixel);
    // 3000 × 2000 is 6 million pixels, so the peak may be at most 60 MB for PNG, 84 MB through a
    // reader and 42 MB when passing.
    QVERIFY(DecodingBudget::peakBytes(size, decoder)
            <= bytesPerPixel * size.width() * size.height());
}

// A page too large for the budget is rendered at the highest resolution that fits, not refused.
void tst_Document::largePdfPageFitsBudget()
{
    // A minimal one-page PDF whose MediaBox is 30000 × 9000 points, the size checked against the
    // budget below.
    const QByteArray pdf("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 30000 9000]>>endobj\n"
                         "trailer<</Root 1 0 R>>\n%%EOF\n");
    // At full size the page is over the PDF budget, given the file's byte count.
    QVERIFY(!DecodingBudget::withinBudget(QSize(30000, 9000), DecodingBudget::Decoder::Pdf,
                                          pdf.size()));
    PictureReader::LoadError error = PictureReader::LoadError::None;
    const QImage page = PictureReader::decodeImage(pdf, true, &error);
    QCOMPARE(error, PictureReader::LoadError::None);
    QVERIFY(DecodingBudget::withinBudget(page.size(), DecodingBudget::Decoder::Pdf, pdf.size()));
    // Wider than a quarter of the full width, that is 7500, and within 0.01 of the 30000:9000
    // ratio, about 3.333.
    QVERIFY(page.width() > 30000 / 4);
    QVERIFY(qAbs(double(page.width()) / page.height() - 30000.0 / 9000) < 0.01);
}

// A PNG whose end chunk is missing after its last row gets one answer on every path: the
// picture, whole.
void tst_Document::pngWithoutEnd()
{
    const QImage picture = TestSupport::stripWithDarkRows(200, 700, {{100, 120}});
    const QString whole = TestSupport::savePicture(picture, dir.path(), "whole.png");
    QFile file(whole);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // A PNG ends with its IEND chunk: 4 bytes of length, 4 of type and 4 of CRC, with no data, so
    // 12 bytes in all.
    QVERIFY(bytes.endsWith(TestSupport::pngChunk("IEND", QByteArray())));
    bytes.chop(12);
    const QString cut = dir.filePath("no-end.png");
    QFile out(cut);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    QCOMPARE(PictureReader::decodeImage(bytes, false), picture);
    // A callback for decoded rows, even one that does nothing, takes decodeImage down its other
    // path, which must give the same picture.
    const PictureReader::RowsDecoded rows = [](const QImage &, int) {};
    QCOMPARE(PictureReader::decodeImage(bytes, false, nullptr, nullptr, rows), picture);
    Document alone;
    QVERIFY(alone.load(cut));
    Document series;
    // The series puts the cut file and the whole one together: 2 × 700 = 1400 rows.
    QVERIFY(series.loadSeries({cut, whole}, false));
    QCOMPARE(series.picture().image().height(), 2 * picture.height());
}

namespace {

// Everything the pages are made of, as exact numbers.
QVector<double> state(const Document &document)
{
    // Covers the pagination values, every band's rectangle and auto-cut offset, and the sheets of
    // both layouts, so a change in either layout shows.
    QVector<double> numbers{document.pagination().pageRatio, document.pagination().maxColumnHeight,
                            double(document.pagination().layout),
                            double(document.pagination().showPageNumbers)};
    for (const Pagination::Band &band : document.pagination().bands)
        numbers << band.source.x() << band.source.y() << band.source.width() << band.source.height()
                << band.autoCutOffset;
    for (Pagination::Layout layout : {Pagination::SingleLayout, Pagination::FourUpLayout}) {
        for (const Pagination::Sheet &sheet : document.pagination().sheets(layout))
            numbers << sheet.rect.x() << sheet.rect.y() << sheet.rect.width() << sheet.rect.height()
                    << sheet.margins.top() << sheet.margins.left() << sheet.marginsScale;
    }
    return numbers;
}

} // namespace

// Every edit is a step of the history: undoing them all gives back the loaded document exactly,
// and the history says it is unchanged.
void tst_Document::undoReturnsToLoadedState()
{
    QList<QPair<int, int>> lines;
    for (int y = 30; y < 6000; y += 41)
        lines << qMakePair(y, y + 25);
    const QString text = TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 6000, lines),
                                                  dir.path(), "lines.png");
    Document document;
    QVERIFY(document.load(text));
    QVERIFY(document.undoStack()->isClean());
    const QVector<double> loaded = state(document);
    // The undo index right after loading; the edits are counted and undone relative to it.
    const int history = document.undoStack()->index();

    // Fractional offsets, so any rounding when a step is undone shows in the exact comparison.
    document.editCut(1, 137.3);
    document.editMarginsTo(document.pagination().margins() + Pagination::marginStep);
    document.editLayout(Pagination::FourUpLayout);
    document.editMarginsTo(0);
    document.editAutoPlacement();
    document.editCut(0, -33.7);
    document.editPageNumbers(true);
    document.editLayout(Pagination::SingleLayout);
    document.editMarginsTo(document.pagination().margins() - Pagination::marginStep);
    // Nine edits make nine steps: none is merged or dropped.
    QCOMPARE(document.undoStack()->index(), history + 9);
    QVERIFY(state(document) != loaded);
    QVERIFY(!document.undoStack()->isClean());

    while (document.undoStack()->index() > history)
        document.undoStack()->undo();
    QVERIFY(state(document) == loaded);
    QVERIFY(document.undoStack()->isClean());
    // Once both cut moves are undone, no cut counts as moved by hand.
    QCOMPARE(document.pagination().handMovedCuts, 0);
}

// Defines main, which runs every private slot of tst_Document, including those defined below this
// line.
QTEST_MAIN(tst_Document)
void tst_Document::paperChangeKeepsHandCuts_data()
{
    QTest::addColumn<Pagination::Paper>("paper");
    QTest::addColumn<int>("cut");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("kept");

    // 700 px wide: A-series bands are 1000 rows high, Letter bands 915.
    QTest::newRow("A3: the same bands") << Pagination::Paper::A3 << 1 << 150.0 << true;
    QTest::newRow("A5: the same bands") << Pagination::Paper::A5 << 0 << -60.0 << true;
    // Cut 0 moved to 940 lies 25 rows from Letter's first boundary at 915.
    QTest::newRow("Letter: the cut fits its new bands")
            << Pagination::Paper::Letter << 0 << -60.0 << true;
    // Cut 1 moved to 2150 lies far from Letter's boundaries at 1830 and 2745.
    QTest::newRow("Letter: the cut is too far from any")
            << Pagination::Paper::Letter << 1 << 150.0 << false;
}

// A paper change is one edit: it keeps a cut moved by hand where the new bands can hold it,
// keeps margins and layout, and one undo brings back the paper and every cut.
void tst_Document::paperChangeKeepsHandCuts()
{
    QFETCH(Pagination::Paper, paper);
    QFETCH(int, cut);
    QFETCH(double, delta);
    QFETCH(bool, kept);
    Document document;
    document.setPlacement(Pagination::Placement::None);
    // A 700 × 9000 strip without dark rows, set directly rather than loaded from a file.
    QVERIFY(document.setPicture(TestSupport::stripWithDarkRows(700, 9000, {})));
    document.editCut(cut, delta);
    document.editLayout(Pagination::FourUpLayout);
    document.editMarginsTo(25);
    // The row of the moved cut, looked for again after the paper change.
    const double handCut = document.pagination().bands.at(cut).source.bottom();
    const QVector<Pagination::Band> before = document.pagination().bands;
    const int steps = document.undoStack()->count();
    QSignalSpy paperChanged(&document, &Document::paperChanged);

    document.editPaper(paper);
    // Exactly one new undo step for the paper change.
    QCOMPARE(document.undoStack()->count(), steps + 1);
    QCOMPARE(document.pagination().paper, paper);
    QCOMPARE(paperChanged.count(), 1);
    QCOMPARE(document.pagination().margins(), 25);
    QCOMPARE(document.pagination().layout, Pagination::FourUpLayout);
    QCOMPARE(document.pagination().handMovedCuts, kept ? 1 : 0);
    bool found = false;
    for (const Pagination::Band &band : document.pagination().bands)
        found = found || (band.byHand && band.source.bottom() == handCut);
    QCOMPARE(found, kept);
    const QVector<Pagination::Band> after = document.pagination().bands;
    // Every band still follows the one above it.
    for (int i = 1; i < after.size(); ++i)
        QCOMPARE(after.at(i).source.top(), after.at(i - 1).source.bottom());

    // A single undo reverts the paper and brings back the bands from before the change.
    document.undoStack()->undo();
    QCOMPARE(document.pagination().paper, Pagination::Paper::A4);
    QCOMPARE(document.pagination().bands.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(document.pagination().bands.at(i).source, before.at(i).source);
    QCOMPARE(document.pagination().handMovedCuts, 1);
    QCOMPARE(document.pagination().margins(), 25);
    // The cut moved by hand is undone next, as it was made before the paper.
    document.undoStack()->redo();
    // Redo brings back the bands exactly as the paper change made them.
    QCOMPARE(document.pagination().paper, paper);
    QCOMPARE(document.pagination().bands.size(), after.size());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(document.pagination().bands.at(i).source, after.at(i).source);
}

#include "tst_document.moc"
