#include "app/batchexporter.h"

#include "buildconfig.h"
#include "document/document.h"
#include "output/pdfexport.h"
#include "output/printing.h"
#include "output/replacementfile.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

struct Options
{
    bool fourPages = false;
    int margins = Document::defaultMargins;
    Document::Placement placement = Document::Placement::LightRows;
    bool pageNumbers = false;
    bool stitch = true;
    QStringList inputs;
    QString output;
};

// Parses arguments into options; returns an empty string or the one-line reason of a refusal.
QString parse(const QStringList &arguments, Options &options, bool &help, bool &version)
{
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        auto value = [&](QString &into) {
            const int equals = argument.indexOf(QLatin1Char('='));
            if (equals > 0) {
                into = argument.mid(equals + 1);
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            into = arguments.at(++i);
            return true;
        };
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--no-auto-cut")) {
            options.placement = Document::Placement::None;
        } else if (name == QLatin1String("--cuts")) {
            QString cuts;
            if (!value(cuts))
                return QStringLiteral("--cuts needs a value: light, breaks or none");
            if (cuts == QLatin1String("light"))
                options.placement = Document::Placement::LightRows;
            else if (cuts == QLatin1String("breaks"))
                options.placement = Document::Placement::PageBreaks;
            else if (cuts == QLatin1String("none"))
                options.placement = Document::Placement::None;
            else
                return QStringLiteral("unknown cuts '%1': use light, breaks or none").arg(cuts);
        } else if (argument == QLatin1String("--page-numbers")) {
            options.pageNumbers = true;
        } else if (argument == QLatin1String("--no-stitch")) {
            options.stitch = false;
        } else if (name == QLatin1String("--layout")) {
            QString layout;
            if (!value(layout))
                return QStringLiteral("--layout needs a value: single or four");
            if (layout != QLatin1String("single") && layout != QLatin1String("four"))
                return QStringLiteral("unknown layout '%1': use single or four").arg(layout);
            options.fourPages = layout == QLatin1String("four");
        } else if (name == QLatin1String("--margins")) {
            QString text;
            if (!value(text))
                return QStringLiteral("--margins needs a value from 0 to 30 in steps of 5");
            bool ok = false;
            const int margins = text.toInt(&ok);
            if (!ok || !Document::isValidMargins(margins))
                return QStringLiteral("margins must be 0, 5, 10, 15, 20, 25 or 30, not '%1'")
                        .arg(text);
            options.margins = margins;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return QStringLiteral("unknown option '%1'").arg(argument);
        } else {
            positional << argument;
        }
    }
    if (help || version)
        return QString();
    if (positional.size() < 2)
        return QStringLiteral(
                       "expected an input picture and an output PDF file, got %1 argument(s)")
                .arg(positional.size());
    options.output = positional.takeLast();
    options.inputs = positional;
    return QString();
}

} // namespace

QString BatchExporter::usage()
{
    return QStringLiteral(
            "Usage: pagimo-export [options] INPUT... OUTPUT.pdf\n"
            "Cuts a long picture (or the first page of a PDF) into A4 pages and writes them as one "
            "PDF.\n"
            "INPUT - reads the picture from standard input. Several INPUTs (a screenshot series) "
            "are "
            "joined\ninto one long picture in the natural order of their names, each repeated bar "
            "and scrolled\noverlap kept once. An existing OUTPUT is replaced only by a complete "
            "PDF.\n"
            "\n"
            "Options:\n"
            "  --layout single|four  one band per sheet, or four in two columns (default: single)\n"
            "  --margins N           margins in percent: 0 to 30 in steps of 5 (default: 15)\n"
            "  --cuts light|breaks|none\n"
            "                        where the cuts go (default: light):\n"
            "                        light  each cut moves to the nearby row most like the page's\n"
            "                               background, up or down by up to 15 % of a page;\n"
            "                        breaks each page takes as much as fits on the sheet and ends\n"
            "                               at the blankest row near its foot: every sheet prints\n"
            "                               at full size;\n"
            "                        none   the cuts stay at every page height\n"
            "  --no-auto-cut         the same as --cuts none\n"
            "  --page-numbers        number the sheets\n"
            "  --no-stitch           stack several inputs as they are, repeats and all\n"
            "  --help                show this help\n"
            "  --version             show the version\n");
}

int BatchExporter::run(const QStringList &arguments, QTextStream &out, QTextStream &err,
                       bool showProgress)
{
    Options options;
    bool help = false;
    bool version = false;
    const QString refusal = parse(arguments, options, help, version);
    if (!refusal.isEmpty()) {
        err << "pagimo-export: " << refusal << '\n' << usage();
        err.flush();
        return BadUsage;
    }
    if (help) {
        out << usage();
        out.flush();
        return Success;
    }
    if (version) {
        out << "pagimo-export " PAGIMO_VERSION "\n";
        out.flush();
        return Success;
    }

    // The output comes last: when its name is forgotten, the last picture stands in its place.
    const QString output = ReplacementFile::resolveTarget(options.output, nullptr);
    for (const QString &input : qAsConst(options.inputs)) {
        if (input != QLatin1String("-") && ReplacementFile::sameFile(input, options.output)) {
            err << "pagimo-export: the output " << options.output
                << " is also an input; it is left as it is. Give the PDF to write last.\n"
                << "Try 'pagimo-export --help'.\n";
            err.flush();
            return BadUsage;
        }
    }
    if (!output.isEmpty() && !Printing::refusedTarget(output).isEmpty()) {
        err << "pagimo-export: the output " << options.output
            << " exists and is not a PDF; it is left as it is. Give the PDF to write last.\n"
            << "Try 'pagimo-export --help'.\n";
        err.flush();
        return BadUsage;
    }

    Document document;
    document.setPlacement(options.placement);
    // Bands are compressed while the picture still decodes.
    PdfExport::Prefetch prefetch(options.placement);
    document.setRowsDecoded(
            [&prefetch](const QImage &picture, int rows) { prefetch.rowsDecoded(picture, rows); });
    const bool loaded = options.inputs.size() == 1
            ? document.load(options.inputs.first())
            : document.loadSeries(options.inputs, options.stitch);
    if (!loaded) {
        err << "pagimo-export: "
            << (options.inputs.size() == 1 ? options.inputs.first() + QStringLiteral(": ")
                                           : QString())
            << document.errorString() << '\n';
        err.flush();
        return BadInput;
    }
    document.editLayout(options.fourPages ? Document::FourUpLayout : Document::SingleLayout);
    document.editMarginsTo(options.margins);
    document.editPageNumbers(options.pageNumbers);

    Printing::Progress progress;
    if (showProgress) {
        progress = [&err](int done, int total) {
            err << "\rpage " << done << '/' << total;
            if (done == total)
                err << '\n';
            err.flush();
        };
    }
    QString reason;
    if (!Printing::exportPdf(document, options.output, progress, &reason, &prefetch)) {
        err << "pagimo-export: cannot write " << options.output << ": " << reason << '\n';
        err.flush();
        return CannotWrite;
    }
    return Success;
}
