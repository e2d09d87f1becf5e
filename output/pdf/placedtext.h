#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <vector>

// The text a PDF content stream shows, placed: for each operator that shows text, its bytes in
// the content and the heights (in the content's own space, y up) its glyphs stand between,
// measured from all four corners of the run of glyphs (the text and current matrices, the font's
// size and widths), so that text running up the page or at a slant is placed too. A band of the
// page then gets the content without the text it does not show, so that search and copy find
// each line on the page that shows it, and graphics, fonts and the rest stay as they are. A
// show that is left out leaves its advance behind, so that the shows after it on its line stand
// where they stood. Text drawn by forms the content calls is not looked into: a form is one
// object that every band shares.
class PlacedText
{
public:
    // Parses content (a stream with its resources); qpdf throws on a broken one.
    explicit PlacedText(QPDFObjectHandle content);

    // The content with the text shown wholly below bottom or above top left out.
    std::string within(double bottom, double top) const;
    // How many text-showing operators there are.
    size_t shows() const { return placed.size(); }

private:
    struct Show
    {
        size_t begin = 0;
        size_t end = 0;
        double low = 0;
        double high = 0;
        // What stands in the operator's place when it is left out: its moves to the next line,
        // and its advance.
        std::string instead;
    };
    class Reader;

    std::string data;
    std::vector<Show> placed;
};
