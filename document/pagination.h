#pragma once

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPageSize>
#include <QRectF>
#include <QVector>

// How a picture is cut and laid out: its bands with their cuts, the output sheets of both
// layouts with their margins, the paper, the layout, sheet numbering and the common print
// scale. A value: a snapshot copies it, and an undone paper change puts the earlier one back.
struct Pagination
{
    Q_GADGET

public:
    enum Layout { SingleLayout, FourUpLayout };
    enum class Placement {
        None,       // cuts stay at every band height
        LightRows,  // each cut moves to the nearby row that best matches the page background
        PageBreaks, // bands end at the blankest row near the foot of a full band
    };
    // The paper the sheets print on.
    enum class Paper { A4, A3, A5, Letter };
    Q_ENUM(Paper)

    // Width to height of a band of the picture on A-series paper; Letter bands are as much
    // wider as its page is.
    static constexpr double bandRatio = 0.7;
    static double bandRatioOf(Paper paper);
    // Width to height of the page: the print scale of an unedited band.
    static double pageRatioOf(Paper paper);
    static QPageSize pageSizeOf(Paper paper);
    // The print scale of an unedited band: its width over its height on the sheet.
    static constexpr double fullPageRatio = 0.70707071;
    // The gap between two bands in the main scene, where the cut-line handle sits. Sheet margins
    // are measured on a band together with its gap.
    static constexpr int cutGap = 12;
    // The vertical space between two sheets in a left scene.
    static constexpr double sheetSpacing = 32;
    static constexpr int defaultMargins = 15;
    static constexpr int marginStep = 5;
    static constexpr int maxMargins = 30;
    // Margins in percent of a band: 0 to 30 in steps of 5.
    static bool isValidMargins(int percent);

    // One band of the picture. Its rows may reach below the picture (the last band); those rows
    // print blank.
    struct Band
    {
        QRectF source;
        // What automatic placement moved the cut below this band by; 0 when it did not.
        double autoCutOffset = 0;
        // Whether the cut below this band was moved by hand and stays where it was put.
        bool byHand = false;
    };

    // One output sheet: one band, or up to four consecutive bands in two columns of two.
    struct Sheet
    {
        int index = 0;
        int pagesPerSheet = 1;
        QList<int> bands;
        // The area inside the margins; the sheet's outer size is this plus the margins.
        QRectF rect;
        QMarginsF margins;
        int marginsScale = defaultMargins;
        // Top of the sheet in its layout's column of sheets.
        double top = 0;

        QRectF boundingRect() const;
        QRectF contentRect() const;
    };

    Paper paper = Paper::A4;
    // How cuts are placed when the picture is cut anew (a load, a change of placement).
    Placement placement = Placement::LightRows;
    QVector<Band> bands;
    QVector<Sheet> single;
    QVector<Sheet> fourUp;
    Layout layout = SingleLayout;
    bool showPageNumbers = false;
    // Cut moves by hand that are applied now (undone ones do not count).
    int handMovedCuts = 0;
    // The common print scale: band width over height on the sheet, never above its value for an
    // unedited band; it only falls as cuts make bands taller.
    double pageRatio = fullPageRatio;
    // The tallest column of two bands of all four-band sheets; every four-band sheet takes its
    // scale from it. Kept as bands change, so that every output agrees.
    double maxColumnHeight = 0;
    // The width of the picture the bands are cut from.
    int pictureWidth = 0;

    const QVector<Sheet> &sheets() const { return sheets(layout); }
    const QVector<Sheet> &sheets(Layout of) const { return of == FourUpLayout ? fourUp : single; }
    QVector<Sheet> &sheets(Layout of) { return of == FourUpLayout ? fourUp : single; }
    // Margins of the current layout's sheets, in percent of a band.
    int margins() const { return margins(sheets()); }
    static int margins(const QVector<Sheet> &sheets);
    // The nominal band height: width ÷ the paper's band ratio, in whole rows.
    int bandHeight() const;

    // No bands yet, for a picture pictureWidth wide: the print scale of an unedited band, the
    // paper, placement, layout and numbering kept.
    void reset(int pictureWidth);
    // Adds bands below the last, each with a sheet of the single layout and a place on a
    // four-band sheet. False when the four-band sheets' common column height stayed.
    bool appendBands(const QVector<Band> &more);
    // Measures the tallest column again; false when it stayed.
    bool updateColumnHeight();
    // Steps the margins of layout's sheets by percent; false when none could move.
    bool stepMargins(Layout of, int step);
    // Sets the margins of layout's sheets to percent, one step at a time.
    void setMargins(Layout of, int percent);
    // The cuts of a new pagination, fresh, that keep what was moved by hand in old: a moved cut
    // takes the nearest new cut below those already taken, where the two bands it parts could
    // have been dragged to it (within 40-60 % of them). How many were kept; ratio follows.
    static int keepHandCuts(const QVector<Band> &old, QVector<Band> &fresh, double *ratio);
};
