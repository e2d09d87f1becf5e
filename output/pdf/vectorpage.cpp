/*
 * Copies the input PDF's first page into a new PDF as a single form XObject and draws it once per
 * band on each sheet, clipped and scaled, so the export stays vector instead of going through
 * compressed pictures. The rendered picture only gives the pixel geometry: pixel rectangles are
 * turned into the form's points through the resolution the page was rendered at. When the page's
 * text can be split by position, each band gets its own copy of the form holding only the text it
 * shows; otherwise every band shares the one form. Pages with a page-number stamp also get a small
 * deflated image with an alpha mask. The whole PDF is built in memory by qpdf and written to the
 * device in one call.
 */
#include "output/pdf/vectorpage.h"

#include "buildconfig.h"
#include "document/document.h"
#include "output/pdf/imageencoding.h"
#include "output/pdf/pagelayout.h"
#include "output/pdf/pdffile.h"
#include "output/pdf/placedtext.h"
#include "output/sheetrenderer.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QIODevice>

#include <memory>

namespace PdfExport {

VectorResult writeVector(const Document &document, QIODevice *device,
                         const Printing::Progress &progress, QString *error,
                         const std::atomic_bool *cancel)
{
    const PictureReader::Origin &source = document.origin();
    // qpdf reports a broken file or a failed write by throwing; nothing escapes this function.
    try {
        QPDF input;
        input.setSuppressWarnings(true);
        // The input is parsed from the document's bytes in memory; "input" is only the name qpdf
        // gives that source in its messages.
        input.processMemoryFile("input", source.bytes.constData(), size_t(source.bytes.size()));
        std::vector<QPDFPageObjectHelper> inputPages = QPDFPageDocumentHelper(input).getAllPages();
        if (inputPages.empty())
            return VectorResult::NotPossible;
        QPDFPageObjectHelper page = inputPages.front();
        // A turned page or one with its own unit size would need a transform that the bands do not
        // apply, so such pages fall back to the picture path.
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        QPDFObjectHandle unit = page.getObjectHandle().getKey("/UserUnit");
        if ((rotate.isInteger() && rotate.getIntValue() % 360 != 0) || unit.isNumber())
            return VectorResult::NotPossible;
        const QPDFObjectHandle::Rectangle crop = page.getCropBox().getArrayAsRectangle();

        QPDF output;
        output.emptyPDF();
        // The false leaves out any matrix for the page's transformations; the checks above keep
        // turned pages from reaching here.
        QPDFObjectHandle pageForm = page.getFormXObjectForPage(false);
        // Copying into the output brings along everything the form refers to (fonts, images),
        // once, however many bands draw it.
        QPDFObjectHandle form = output.copyForeignObject(pageForm);
        // The form shows what poppler rendered: the page's crop box.
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(crop));
        QPDFObjectHandle resources = form.getDict().getKey("/Resources");
        // Made indirect so that every band form copying the /Resources key below names this one
        // object instead of carrying its own inline copy of the dictionary.
        if (resources.isDictionary() && !resources.isIndirect()) {
            resources = output.makeIndirectObject(resources);
            form.getDict().replaceKey("/Resources", resources);
        }
        // Each band gets the page without the text it does not show, so that a search finds a
        // line on the page that shows it; where the text cannot be placed, every band draws the
        // whole page, clipped.
        std::unique_ptr<PlacedText> text;
        try {
            text = std::make_unique<PlacedText>(pageForm);
            // A page showing no text gains nothing from per-band copies, so it takes the
            // shared-form path.
            if (text->shows() == 0)
                text.reset();
        } catch (const std::exception &) {
            text.reset();
        }

        const Geometry geometry(Pagination::pageSizeOf(document.pagination().paper));
        const QRect picture = document.picture().rect();
        // Picture pixels (y down) to the form's points (y up), by the resolution it was
        // rendered at.
        const double pixel = 72.0 / source.dpi;
        QPDFPageDocumentHelper pages(output);
        QPDFObjectHandle stamp;
        const QVector<Pagination::Sheet> &sheets = document.pagination().sheets();
        for (int i = 0; i < sheets.size(); ++i) {
            // Cancellation is checked once per sheet, before any of its bands are added.
            if (cancel && cancel->load()) {
                if (error)
                    *error = Printing::cancelledMessage();
                return VectorResult::Failed;
            }
            const Pagination::Sheet &sheet = sheets.at(i);
            const QTransform world = geometry.world(sheet);
            QByteArray content = geometry.blankSheet(sheet);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            int bandForms = 0;
            for (const SheetRenderer::Placement &placement :
                 SheetRenderer::placements(document, sheet)) {
                QRectF visible, to;
                if (!SheetRenderer::visiblePart(placement.target, placement.source, QRectF(picture),
                                                &visible, &to))
                    continue;
                const double kx = to.width() / visible.width();
                const double ky = to.height() / visible.height();
                // Form point (fx, fy) is picture pixel ((fx - x0) / pixel, (y1 - fy) / pixel),
                // which the band puts at to.
                const QTransform formToSheet(kx / pixel, 0, 0, -ky / pixel,
                                             to.x() - kx * (crop.llx / pixel + visible.x()),
                                             to.y() + ky * (crop.ury / pixel - visible.y()));
                // Without text every band of a sheet draws the same form under the one name /Pg;
                // with text each band gets its own stream named /Pg1, /Pg2 and so on.
                QByteArray name = "/Pg";
                QPDFObjectHandle drawn = form;
                if (text) {
                    // The band's rows in the form's points (y up), with the text standing there.
                    const std::string kept = text->within(crop.ury - visible.bottom() * pixel,
                                                          crop.ury - visible.top() * pixel);
                    // The kept content replaces the form's drawing, while the copied keys keep its
                    // box, matrix, resources and group, so the band draws the same page minus the
                    // text outside its rows.
                    drawn = QPDFObjectHandle::newStream(&output, kept);
                    for (const char *key :
                         {"/Type", "/Subtype", "/BBox", "/Matrix", "/Resources", "/Group"}) {
                        if (form.getDict().hasKey(key))
                            drawn.getDict().replaceKey(key, form.getDict().getKey(key));
                    }
                    // The count restarts at each sheet, because each sheet has its own XObject
                    // dictionary.
                    name += QByteArray::number(++bandForms);
                }
                xobjects.replaceKey(name.toStdString(), drawn);
                // The rectangle is set in sheet coordinates under the world matrix and clipped
                // with W n, which paints nothing. Only then does formToSheet place the form, so
                // parts of the page outside the band stay hidden.
                content += "q\n" + matrix(world) + number(to.x()) + ' ' + number(to.y()) + ' '
                        + number(to.width()) + ' ' + number(to.height()) + " re\nW\nn\n"
                        + matrix(formToSheet) + name + " Do\nQ\n";
            }
            if (document.pagination().showPageNumbers) {
                const QImage own = SheetRenderer::numberStamp(sheet.index)
                                           .convertToFormat(QImage::Format_ARGB32);
                const CompressedImage number = compressOwn(own);
                auto image = [&output, &number](const QByteArray &data, const char *space) {
                    QPDFObjectHandle stream = QPDFObjectHandle::newStream(
                            &output, std::string(data.constData(), size_t(data.size())));
                    QPDFObjectHandle dictionary = stream.getDict();
                    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                    dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                    dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
                    dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(number.width));
                    dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(number.height));
                    dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                    dictionary.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
                    return stream;
                };
                // The stamp's colour and alpha come out as two deflated images. The gray one
                // becomes the soft mask, so the stamp keeps its transparency.
                QPDFObjectHandle rgb = image(number.rgb, "/DeviceRGB");
                rgb.getDict().replaceKey("/SMask", image(number.alpha, "/DeviceGray"));
                xobjects.replaceKey("/Im1", rgb);
                const QRectF target = SheetRenderer::stampTarget(sheet.boundingRect());
                // The final cm maps the unit image square to the stamp's pixel size with y
                // flipped, so the image's first row lands at the top. The target matrix then
                // scales those pixels onto the stamp's place on the sheet.
                content += "q\n" + matrix(world)
                        + matrix(QTransform(target.width() / own.width(), 0, 0,
                                            target.height() / own.height(), target.x(), target.y()))
                        + QByteArray::number(own.width()) + " 0 0 "
                        + QByteArray::number(-own.height()) + " 0 "
                        + QByteArray::number(own.height()) + " cm /Im1 Do\nQ\n";
            }
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
            dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            dictionary.replaceKey("/MediaBox",
                                  QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                          0, 0, geometry.full.width(), geometry.full.height())));
            dictionary.replaceKey("/Resources", resources);
            dictionary.replaceKey(
                    "/Contents",
                    QPDFObjectHandle::newStream(
                            &output, std::string(content.constData(), size_t(content.size()))));
            // The false appends the page after the ones already added, keeping the sheets' order.
            pages.addPage(QPDFPageObjectHelper(output.makeIndirectObject(dictionary)), false);
            if (progress)
                progress(i + 1, sheets.size());
        }
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString("Pagimo " PAGIMO_VERSION));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Pagimo " PAGIMO_VERSION));
        if (!document.displayName().isEmpty())
            info.replaceKey(
                    "/Title",
                    QPDFObjectHandle::newUnicodeString(document.displayName().toStdString()));
        output.getTrailer().replaceKey("/Info", output.makeIndirectObject(info));
        QPDFWriter writer(output);
        // The file is built in memory first; a write to the device that takes fewer bytes than the
        // buffer counts as a failure and reports the device's error string.
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        writer.write();
        std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        const qint64 size = qint64(written->getSize());
        if (device->write(reinterpret_cast<const char *>(written->getBuffer()), size) != size) {
            if (error)
                *error = device->errorString();
            return VectorResult::Failed;
        }
        return VectorResult::Written;
    } catch (const std::exception &problem) {
        if (error)
            *error = QString::fromLocal8Bit(problem.what());
        return VectorResult::Failed;
    }
}

} // namespace PdfExport
