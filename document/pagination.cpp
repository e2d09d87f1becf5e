/*
 * Keeps the output sheets of both layouts in step with the bands they print. reset sets
 * pictureWidth, which bandHeight and appendBands read, so it comes first. appendBands gives each
 * new band a one-band sheet and a slot on a four-band sheet, then measures the tallest two-band
 * column again. Margin changes step every sheet of a layout together, from its first band's size.
 * keepHandCuts carries hand-moved cuts onto a fresh cutting through Paginator::moveCut, so the
 * print scale follows.
 */
#include "document/pagination.h"

#include "logging/logging.h"

#include "document/paginator.h"

QRectF Pagination::Sheet::boundingRect() const
{
    // The outer box always sits at the origin, e.g. rect 100 x 140 with margins 15 and 21 gives
    // 130 x 182.
    return QRectF(0, 0, rect.width() + margins.left() + margins.right(),
                  rect.height() + margins.top() + margins.bottom());
}

QRectF Pagination::Sheet::contentRect() const
{
    const QRectF sheet = boundingRect();
    // Ignores rect's own position: the content starts at the margins' top left.
    return QRectF(margins.left(), margins.top(), sheet.width() - margins.left() - margins.right(),
                  sheet.height() - margins.top() - margins.bottom());
}

// For Letter, 0.7 × (8.5 / 11) / 0.70707071 ≈ 0.765, so a 1000-pixel-wide picture gets 1307-row
// bands instead of 1428.
double Pagination::bandRatioOf(Paper paper)
{
    // A3 and A5 have A4's proportion; Letter is wider by its own.
    return paper == Paper::Letter ? bandRatio * pageRatioOf(Paper::Letter) / pageRatioOf(Paper::A4)
                                  : bandRatio;
}

double Pagination::pageRatioOf(Paper paper)
{
    return paper == Paper::Letter ? 8.5 / 11 : fullPageRatio;
}

QPageSize Pagination::pageSizeOf(Paper paper)
{
    switch (paper) {
    case Paper::A3:
        return QPageSize(QPageSize::A3);
    case Paper::A5:
        return QPageSize(QPageSize::A5);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::A4:
        break;
    }
    return QPageSize(QPageSize::A4);
}

bool Pagination::isValidMargins(int percent)
{
    // 0, 5, … 30 pass; 12, -5 and 35 do not.
    return percent >= 0 && percent <= maxMargins && percent % marginStep == 0;
}

int Pagination::margins(const QVector<Sheet> &sheets)
{
    // An empty layout reports defaultMargins; otherwise the first sheet's scale stands for the
    // layout.
    return sheets.isEmpty() ? defaultMargins : sheets.first().marginsScale;
}

int Pagination::bandHeight() const
{
    // Truncates: width 1000 on A4 gives int(1000 / 0.7) = 1428.
    return int(pictureWidth / bandRatioOf(paper));
}

// Clearing both sheet lists lets appendBands number from zero; maxColumnHeight at 0 makes the next
// measurement report a change.
void Pagination::reset(int width)
{
    pictureWidth = width;
    handMovedCuts = 0;
    bands.clear();
    single.clear();
    fourUp.clear();
    pageRatio = pageRatioOf(paper);
    maxColumnHeight = 0;
}

// Every sheet has the shape of a full band, whatever its band's rows: all sheets print at one
// scale.
bool Pagination::appendBands(const QVector<Band> &more)
{
    const int height = bandHeight();
    const double width = pictureWidth;
    // Margins are measured on the band together with its handle gap.
    const double top = defaultMargins * (double(height) + cutGap) / 100;
    const double left = defaultMargins * width / 100;
    for (const Band &band : more) {
        const int i = bands.size();
        bands.append(band);
        Sheet sheet;
        sheet.rect = QRectF(0, 0, width, height);
        sheet.margins = QMarginsF(left, top, left, top);
        sheet.bands = {i};
        sheet.index = i;
        // Sheets stack in one column, each taking its outer height plus sheetSpacing.
        sheet.top = (sheet.rect.height() + top + top + sheetSpacing) * i;
        single.append(sheet);

        // Bands 0, 4, 8, … open a four-band sheet that copies this one's rect and margins; the
        // next three join it.
        if (i % 4 == 0) {
            sheet.index = i / 4;
            sheet.pagesPerSheet = 4;
            sheet.top = (sheet.rect.height() + top + top + sheetSpacing) * (i / 4);
            fourUp.append(sheet);
        } else {
            // The sheet opened by the last multiple of four is the last one in fourUp.
            fourUp.last().bands.append(i);
        }
    }
    return updateColumnHeight();
}

bool Pagination::updateColumnHeight()
{
    double tallest = 0;
    for (const Sheet &sheet : qAsConst(fourUp)) {
        int column = 0;
        for (int k = 0; k < sheet.bands.size(); ++k) {
            // Whole rows, as the sheets have always measured them.
            column = int(column + bands.at(sheet.bands.at(k)).source.height());
            tallest = qMax(tallest, double(column));
            if (k == 1)
                column = 0;
        }
    }
    // Exact comparison: false only when the tallest column is unchanged.
    if (tallest == maxColumnHeight)
        return false;
    maxColumnHeight = tallest;
    return true;
}

void Pagination::setMargins(Layout of, int percent)
{
    const QVector<Sheet> &all = sheets(of);
    auto current = [&all] { return margins(all); };
    // A percent between steps comes back below it: 17 from 15 steps to 20, then down to 15.
    while (current() < percent && stepMargins(of, marginStep)) { }
    while (current() > percent && stepMargins(of, -marginStep)) { }
    qCDebug(lcLoad) << "margins scale:" << current();
}

// Margins follow the first band's current size; the sheet's outer size stays.
bool Pagination::stepMargins(Layout of, int step)
{
    bool changed = false;
    for (Sheet &sheet : sheets(of)) {
        const int scale = sheet.marginsScale + step;
        // A sheet past either end is left as is.
        if (scale < 0 || scale > maxMargins)
            continue;
        sheet.marginsScale = scale;
        // Taken before the change, so the margins grow inward: a 1428-row band at scale 20 gives
        // mh = 20 × 1440 / 100 = 288.
        const QRectF outer = sheet.boundingRect();
        const QRectF band = bands.at(sheet.bands.first()).source;
        const double mh = scale * (band.height() + cutGap) / 100;
        const double mw = scale * band.width() / 100;
        sheet.margins = QMarginsF(mw, mh, mw, mh);
        sheet.rect = QRectF(outer.x() + mw, outer.y() + mh, outer.width() - 2 * mw,
                            outer.height() - 2 * mh);
        changed = true;
    }
    return changed;
}

int Pagination::keepHandCuts(const QVector<Band> &old, QVector<Band> &fresh, double *ratio)
{
    int kept = 0;
    int from = 0;
    // Old's last band has no cut below it; from keeps matches in order, so no fresh cut is taken
    // twice.
    for (int i = 0; i + 1 < old.size(); ++i) {
        if (!old.at(i).byHand)
            continue;
        const double y = old.at(i).source.bottom();
        int nearest = -1;
        // Fresh's last band is skipped too; on a tie the upper cut stays.
        for (int j = from; j + 1 < fresh.size(); ++j) {
            if (nearest < 0
                || qAbs(fresh.at(j).source.bottom() - y)
                        < qAbs(fresh.at(nearest).source.bottom() - y))
                nearest = j;
        }
        // No fresh cut is left from here on, so no later hand cut can match.
        if (nearest < 0)
            break;
        const QRectF upper = fresh.at(nearest).source;
        const double total = upper.height() + fresh.at(nearest + 1).source.height();
        // E.g. upper rows 0 to 1428, lower 1430 rows: y = 1500 gives 0.52 and is kept, y = 2000
        // gives 0.70 and is dropped.
        const double share = (y - upper.top()) / total;
        if (share < 0.4 || share > 0.6)
            continue;
        Paginator::moveCut(fresh, nearest, y - upper.bottom(), ratio);
        fresh[nearest].byHand = true;
        fresh[nearest].autoCutOffset = 0;
        from = nearest + 1;
        ++kept;
    }
    return kept;
}
