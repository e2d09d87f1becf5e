#include "document/pdfpage.h"

#include "logging/logging.h"

#include "document/document.h"
#include "document/imageformats.h"

#include <poppler-qt5.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <memory>
#include <vector>

namespace PdfPage {

using namespace DecodingBudget;
using namespace PictureReader;

namespace {

// PDF pages render at least this sharp: small text stays legible on paper.
constexpr double minimumPdfDpi = 144.0;

// The resolution of the largest picture on the page, taken as filling the page: a scan keeps
// its pixels. 0 when the page has none.
double pictureResolution(const QByteArray &bytes, const QSizeF &points)
{
    if (points.isEmpty())
        return 0;
    // qpdf reports a broken file by throwing: such a page simply has no pictures to honour.
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("picture", bytes.constData(), size_t(bytes.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty())
            return 0;
        double best = 0;
        pages.front().forEachImage(
                true,
                [&best, &points](QPDFObjectHandle &image, QPDFObjectHandle &, const std::string &) {
                    QPDFObjectHandle dictionary = image.getDict();
                    QPDFObjectHandle width = dictionary.getKey("/Width");
                    QPDFObjectHandle height = dictionary.getKey("/Height");
                    if (!width.isInteger() || !height.isInteger())
                        return;
                    best = qMax(best, 72.0 * double(width.getIntValue()) / points.width());
                    best = qMax(best, 72.0 * double(height.getIntValue()) / points.height());
                });
        return best;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

QImage render(const QByteArray &bytes, LoadError *error, QString *errorString, Origin *source)
{
    ImageFormats::quietLibraries();
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(bytes));
    if (document && document->isLocked()) {
        report(error, errorString, LoadError::Locked, Document::tr("这个PDF文件有密码保护"));
        return QImage();
    }
    std::unique_ptr<Poppler::Page> page(document && document->numPages() > 0 ? document->page(0)
                                                                             : nullptr);
    if (!page) {
        report(error, errorString, LoadError::NotAPicture,
               Document::tr("PDF文件已损坏或不完整，无法读取"));
        return QImage();
    }
    // At 72 dpi a point is a pixel. A page too large for the budget at that resolution is
    // rendered at the highest one that fits.
    const QSizeF points = page->pageSizeF();
    // Sharp enough for print, and no coarser than the page's largest picture.
    double dpi = qMax(minimumPdfDpi, pictureResolution(bytes, points));
    auto pixels = [&points](double at) { return (points * at / 72.0).toSize(); };
    const qint64 fileBytes = bytes.size();
    if (!withinBudget(pixels(dpi), Decoder::Pdf, fileBytes)) {
        const double full = double(peakBytes(pixels(dpi), Decoder::Pdf, fileBytes));
        dpi *= qMin(1.0, std::sqrt(double(DecodingBudget::bytes() - fileBytes) / full));
        while (dpi > 0.01 && !withinBudget(pixels(dpi), Decoder::Pdf, fileBytes))
            dpi *= 0.98;
        const QSize size = pixels(dpi);
        if (size.width() < minimumSide || size.height() < minimumSide) {
            report(error, errorString, LoadError::TooLarge,
                   tooLargeMessage(pixels(72.0), Decoder::Pdf));
            return QImage();
        }
        qCInfo(lcLoad).nospace() << "PDF page of " << points.width() << " x " << points.height()
                                 << " pt rendered at " << dpi << " dpi (" << size.width() << " x "
                                 << size.height() << " px) to stay within the decoding budget";
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const QImage image = normalized(page->renderToImage(dpi, dpi));
    if (image.isNull()) {
        report(error, errorString, LoadError::NotAPicture, loadFailureMessage());
        return image;
    }
    qCDebug(lcLoad) << "PDF page rendered at" << dpi << "dpi:" << image.size();
    if (source)
        *source = Origin{Origin::Kind::Pdf, bytes, dpi};
    return image;
}

} // namespace PdfPage
