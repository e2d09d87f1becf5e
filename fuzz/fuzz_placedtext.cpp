// The filter that keeps a band's text of a PDF page, on arbitrary content streams of a small
// page: parsing the shows, measuring them with a font's widths, and writing the content of any
// band. Every answer is content or qpdf's refusal, never a read past a buffer or a hang.

#include "fuzzsupport.h"
#include "output/pdf/placedtext.h"

#include <qpdf/QPDF.hh>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    try {
        QPDF pdf;
        pdf.emptyPDF();
        // A simple font with widths, and a composite one with a /W list, as pages carry them.
        QPDFObjectHandle simple = QPDFObjectHandle::parse(
                "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 40 "
                "/Widths [600 500 400 300 200 100 0 -5 9999] >>");
        QPDFObjectHandle composite = QPDFObjectHandle::parse(
                "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< "
                "/Type /Font /Subtype /CIDFontType2 /DW 1000 /W [1 [500 600] 10 20 300 "
                "65535 [7]] >>] >>");
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", simple);
        fonts.replaceKey("/F2", composite);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        QPDFObjectHandle content = QPDFObjectHandle::newStream(
                &pdf, std::string(reinterpret_cast<const char *>(data), size));
        content.getDict().replaceKey("/Resources", resources);
        const PlacedText text(content);
        // Bands of a 400 x 3000 point page, and one that holds nothing.
        for (double top = 3000; top > 0; top -= 571) {
            const std::string kept = text.within(top - 571, top);
            if (kept.size() > size + 64 * text.shows() + 64)
                __builtin_trap();
        }
        text.within(5000, 6000);
    } catch (const std::exception &) { }
    return 0;
}
