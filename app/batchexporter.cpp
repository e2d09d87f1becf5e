/*
 * Turns one pagimo-export command line into an export and an exit code. parse reads the
 * CommandLine's declared options into an Options and refuses bad values or combinations with a
 * one-line reason. BatchExporter::run then prints help, the version or that refusal. Otherwise it
 * checks the output against the inputs and any existing non-PDF file, and checks the text reader
 * when --ocr is given. It then opens the PDF before loading, so decoded rows flow through a
 * PdfExport::Prefetch into it. With --pictures, runPictures either streams bands through a
 * BandStream or loads the inputs compressed via loadCompressed and draws sheets. Failures map to
 * exit 1 for input, 2 for usage, 3 for writing and 4 for text.
 */
#include "app/batchexporter.h"

#include "buildconfig.h"
#include "document/document.h"
#include "document/documentloader.h"
#include "output/pdfexport.h"
#include "output/pictureexport.h"
#include "output/pictures/bandstream.h"
#include "output/pictures/picturefiles.h"
#include "output/textlayer.h"
#include "output/printing.h"
#include "output/replacementfile.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>

#include <memory>

namespace {

// Everything one export needs, filled by parse. The field defaults are what a bare "INPUT OUTPUT"
// command gets: one band per sheet, light cuts, A4, stitched series, no numbers, no text and a
// PDF.
struct Options
{
    // True only for --layout four; it selects Pagination::FourUpLayout instead of SingleLayout
    // once the picture is loaded.
    bool fourPages = false;
    // Replaced only by a --margins value that parses as an integer and that
    // Pagination::isValidMargins accepts.
    int margins = Pagination::defaultMargins;
    // --no-auto-cut sets None first and --cuts is read after it, so an explicit --cuts wins when
    // both are given.
    Pagination::Placement placement = Pagination::Placement::LightRows;
    bool pageNumbers = false;
    bool stitch = true;
    Pagination::Paper paper = Pagination::Paper::A4;
    // Searchable text: the languages to read, empty for none; whether missing language data
    // only leaves the text out.
    QString ocrLanguages;
    bool ocrOptional = false;
    // Every positional argument but the last, in the order given; "-" means standard input and may
    // appear among them.
    QStringList inputs;
    // The last positional argument; with --pictures it is the base name that PictureFiles numbers.
    QString output;
    // Numbered pictures instead of a PDF.
    bool pictures = false;
    // Kind, format, dpi and inputs for PictureExport. parse sets it only when --pictures is given,
    // because --format and --dpi without it are refused first.
    PictureExport::Options picture;
};

// The exporter's options, each declared once: parsing, --help and the refusals all come from
// these.
struct CommandLine
{
    // Fed by the constructor with the fields below; parse and helpText both read from this one
    // parser.
    QCommandLineParser parser;
    QCommandLineOption layout{QStringLiteral("layout"),
                              QStringLiteral("One band per sheet, or four in two columns "
                                             "(default: single)."),
                              QStringLiteral("single|four")};
    QCommandLineOption margins{QStringLiteral("margins"),
                               QStringLiteral("Margins in percent: 0 to 30 in steps of 5 "
                                              "(default: 15)."),
                               QStringLiteral("N")};
    QCommandLineOption cuts{
            QStringLiteral("cuts"),
            QStringLiteral("Where the cuts go (default: light). light: each cut moves to the "
                           "nearby row most like the page's background, up or down by up to 15 % "
                           "of a page. breaks: each page takes as much as fits on the sheet and "
                           "ends at the blankest row near its foot, so every sheet prints at full "
                           "size. none: the cuts stay at every page height."),
            QStringLiteral("light|breaks|none")};
    QCommandLineOption paper{QStringLiteral("paper"),
                             QStringLiteral("The paper the sheets print on (default: a4). A3 and "
                                            "A5 bands have A4's proportion; Letter bands are "
                                            "wider."),
                             QStringLiteral("a4|a3|a5|letter")};
    // Handled in parse before --cuts, so "--no-auto-cut --cuts light" ends with light cuts.
    QCommandLineOption noAutoCut{QStringLiteral("no-auto-cut"),
                                 QStringLiteral("The same as --cuts none.")};
    QCommandLineOption pageNumbers{QStringLiteral("page-numbers"),
                                   QStringLiteral("Number the sheets.")};
    QCommandLineOption noStitch{QStringLiteral("no-stitch"),
                                QStringLiteral("Stack several inputs as they are, repeats and "
                                               "all.")};
    QCommandLineOption ocr{QStringLiteral("ocr"),
                           QStringLiteral("Read the words of picture pages and lay them over the "
                                          "pixels as invisible text, so that the PDF can be "
                                          "searched and copied from. A PDF input keeps its own "
                                          "text.")};
    QCommandLineOption ocrLanguages{
            QStringLiteral("ocr-languages"),
            QStringLiteral("The languages --ocr reads, Tesseract's codes joined by + "
                           "(default: chi_sim+eng). Their data comes from the packages "
                           "tesseract-ocr-LANG."),
            QStringLiteral("LANGS")};
    QCommandLineOption ocrOptional{QStringLiteral("ocr-optional"),
                                   QStringLiteral("When the text reader (pagimo-ocr) or a "
                                                  "language's data is not installed, write the "
                                                  "PDF without text instead of failing.")};
    QCommandLineOption pictures{
            QStringLiteral("pictures"),
            QStringLiteral("Write numbered pictures instead of a PDF: OUTPUT.png gives "
                           "OUTPUT-01.png, OUTPUT-02.png and so on. bands: each band as cut, the "
                           "picture's own pixels. sheets: each sheet as the PDF shows it."),
            QStringLiteral("bands|sheets")};
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("The pictures' format (default: OUTPUT's suffix, "
                                             "else png). A JPEG's bands keep its own data."),
                              QStringLiteral("png|jpeg")};
    QCommandLineOption dpi{QStringLiteral("dpi"),
                           QStringLiteral("The resolution of --pictures sheets, 30 to 1200 "
                                          "(default: 300)."),
                           QStringLiteral("N")};
    // Declared as an ordinary option with both -h and --help. parse only records it, and run
    // writes helpText to out with exit 0.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version.")};

    CommandLine()
    {
        parser.setApplicationDescription(QStringLiteral(
                "Cuts a long picture (or the first page of a PDF) into A4 pages and writes them\n"
                "as one PDF. INPUT - reads the picture from standard input. Several INPUTs (a\n"
                "screenshot series) are joined into one long picture in the natural order of\n"
                "their names, each repeated bar and scrolled overlap kept once. An existing\n"
                "OUTPUT is replaced only by a complete PDF, and never when it is an input or a\n"
                "file that is not a PDF. With --pictures, the pages are written as numbered\n"
                "pictures instead, named only once all are whole. -- ends the options.\n\n"
                "Exit status: 0 done, 1 the input cannot be read, 2 bad usage, 3 the PDF cannot\n"
                "be written, 4 --ocr cannot read text (its reader, pagimo-ocr, or the data of\n"
                "its languages is not installed), 130 or 143 interrupted."));
        // With this mode a single dash takes a whole word, so "-margins 10" is read as --margins
        // 10 rather than as a bundle of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Each option is added here in this order, which is also the order --help lists them.
        for (const QCommandLineOption *option :
             {&layout, &margins, &cuts, &paper, &noAutoCut, &pageNumbers, &noStitch, &ocr,
              &ocrLanguages, &ocrOptional, &pictures, &format, &dpi, &help, &version})
            parser.addOption(*option);
        // Positional names serve only the help text; parse splits the positional list into inputs
        // and output itself.
        parser.addPositionalArgument(QStringLiteral("INPUT..."),
                                     QStringLiteral("The long picture, or the pictures of a "
                                                    "series; - for standard input."));
        parser.addPositionalArgument(QStringLiteral("OUTPUT.pdf"),
                                     QStringLiteral("The PDF to write; with --pictures, the "
                                                    "pictures' name, numbered."));
    }

    // Qt's help text names the program by the path it was started from; both replacements below
    // make it read "pagimo-export" wherever the executable lives.
    QString helpText() const
    {
        QString text = parser.helpText();
        text.replace(QCoreApplication::applicationFilePath(), QStringLiteral("pagimo-export"));
        // "Usage: " is 7 characters, so the program name starts at usage + 7 and ends at the next
        // space. For "Usage: /opt/p/bin/x [options]" the span "/opt/p/bin/x" becomes
        // "pagimo-export".
        const int usage = text.indexOf(QLatin1String("Usage: "));
        if (usage >= 0) {
            const int end = text.indexOf(QLatin1Char(' '), usage + 7);
            text.replace(usage + 7, end - usage - 7, QStringLiteral("pagimo-export"));
        }
        return text;
    }
};

// Parses arguments into options; returns an empty string or the one-line reason of a refusal.
QString parse(CommandLine &line, const QStringList &arguments, Options &options, bool &help,
              bool &version)
{
    // QCommandLineParser::parse treats its first element as the program name, and arguments arrive
    // without one, so a fixed name is prepended. Unknown options or missing values come back as
    // errorText, exit 2.
    if (!line.parser.parse(QStringList{QStringLiteral("pagimo-export")} + arguments))
        return line.parser.errorText();
    help = line.parser.isSet(line.help);
    version = line.parser.isSet(line.version);
    // Help or version ends parsing before any other check, so "--help" alone is accepted even
    // without the two positional arguments; parse errors above still refuse it.
    if (help || version)
        return QString();
    if (line.parser.isSet(line.noAutoCut))
        options.placement = Pagination::Placement::None;
    if (line.parser.isSet(line.cuts)) {
        const QString cuts = line.parser.value(line.cuts);
        if (cuts == QLatin1String("light"))
            options.placement = Pagination::Placement::LightRows;
        else if (cuts == QLatin1String("breaks"))
            options.placement = Pagination::Placement::PageBreaks;
        else if (cuts == QLatin1String("none"))
            options.placement = Pagination::Placement::None;
        else
            return QStringLiteral("unknown cuts '%1': use light, breaks or none").arg(cuts);
    }
    if (line.parser.isSet(line.paper)) {
        // Paper names are matched in any case ("A4" equals "a4"). The refusal quotes the value as
        // typed, while --cuts and --layout are matched case-sensitively.
        const QString paper = line.parser.value(line.paper).toLower();
        if (paper == QLatin1String("a4"))
            options.paper = Pagination::Paper::A4;
        else if (paper == QLatin1String("a3"))
            options.paper = Pagination::Paper::A3;
        else if (paper == QLatin1String("a5"))
            options.paper = Pagination::Paper::A5;
        else if (paper == QLatin1String("letter"))
            options.paper = Pagination::Paper::Letter;
        else
            return QStringLiteral("unknown paper '%1': use a4, a3, a5 or letter")
                    .arg(line.parser.value(line.paper));
    }
    options.pageNumbers = line.parser.isSet(line.pageNumbers);
    // Either OCR refinement without --ocr is refused rather than ignored.
    if (line.parser.isSet(line.ocrLanguages) || line.parser.isSet(line.ocrOptional)) {
        if (!line.parser.isSet(line.ocr))
            return QStringLiteral("--ocr-languages and --ocr-optional go with --ocr");
    }
    if (line.parser.isSet(line.ocr)) {
        // Without --ocr-languages the default set is used. Whichever set results must pass
        // validLanguages, so a malformed "chi_sim eng" is refused here, before any file is
        // touched.
        options.ocrLanguages = line.parser.isSet(line.ocrLanguages)
                ? line.parser.value(line.ocrLanguages)
                : TextLayer::defaultLanguages();
        if (!TextLayer::validLanguages(options.ocrLanguages))
            return QStringLiteral("--ocr-languages takes language codes joined by +, such as "
                                  "chi_sim+eng, not '%1'")
                    .arg(options.ocrLanguages);
        options.ocrOptional = line.parser.isSet(line.ocrOptional);
    }
    options.stitch = !line.parser.isSet(line.noStitch);
    if (line.parser.isSet(line.layout)) {
        const QString layout = line.parser.value(line.layout);
        if (layout != QLatin1String("single") && layout != QLatin1String("four"))
            return QStringLiteral("unknown layout '%1': use single or four").arg(layout);
        options.fourPages = layout == QLatin1String("four");
    }
    if (line.parser.isSet(line.margins)) {
        const QString text = line.parser.value(line.margins);
        bool ok = false;
        // toInt rejects text such as "15%" (ok stays false), while "12" parses but fails
        // isValidMargins. Both give the same refusal quoting the text.
        const int margins = text.toInt(&ok);
        if (!ok || !Pagination::isValidMargins(margins))
            return QStringLiteral("margins must be 0, 5, 10, 15, 20, 25 or 30, not '%1'").arg(text);
        options.margins = margins;
    }
    QStringList positional = line.parser.positionalArguments();
    // Fewer than two means no room for both an input and an output. "out.pdf" alone is refused
    // with "got 1 argument(s)".
    if (positional.size() < 2)
        return QStringLiteral(
                       "expected an input picture and an output PDF file, got %1 argument(s)")
                .arg(positional.size());
    // For "a.png b.png out.pdf", output is out.pdf and inputs are a.png and b.png.
    options.output = positional.takeLast();
    options.inputs = positional;
    if (line.parser.isSet(line.pictures)) {
        const QString kind = line.parser.value(line.pictures);
        if (kind != QLatin1String("bands") && kind != QLatin1String("sheets"))
            return QStringLiteral("unknown pictures '%1': use bands or sheets").arg(kind);
        // Checked only when --pictures is set; a PDF export accepts --ocr.
        if (line.parser.isSet(line.ocr))
            return QStringLiteral("--ocr goes with a PDF, not with --pictures");
        options.pictures = true;
        options.picture.kind = kind == QLatin1String("bands") ? PictureExport::Kind::Bands
                                                              : PictureExport::Kind::Sheets;
        // The output's suffix picks the format: "shots.jpg" gives JPEG. When formatOf recognises
        // no suffix, PNG is used, and --format below may still override it.
        if (!PictureEncoding::formatOf(options.output, &options.picture.format))
            options.picture.format = PictureEncoding::Format::Png;
        options.picture.inputs = options.inputs;
    } else if (line.parser.isSet(line.format) || line.parser.isSet(line.dpi)) {
        return QStringLiteral("--format and --dpi go with --pictures");
    }
    // Besides png and jpeg, "jpg" is taken for JPEG; the value is lower-cased first.
    if (line.parser.isSet(line.format)) {
        const QString format = line.parser.value(line.format).toLower();
        if (format == QLatin1String("png"))
            options.picture.format = PictureEncoding::Format::Png;
        else if (format == QLatin1String("jpeg") || format == QLatin1String("jpg"))
            options.picture.format = PictureEncoding::Format::Jpeg;
        else
            return QStringLiteral("unknown format '%1': use png or jpeg").arg(format);
        // A name's suffix says what the file is: pictures of another format are not given it.
        PictureEncoding::Format named;
        // Only a recognised suffix can conflict. "--format png out.jpg" is refused, while
        // "--format jpeg out" passes and keeps the name as given.
        if (PictureEncoding::formatOf(options.output, &named) && named != options.picture.format)
            return QStringLiteral("--format %1 does not match the suffix of %2")
                    .arg(format, options.output);
    }
    if (line.parser.isSet(line.dpi)) {
        // Bands keep the picture's own pixels, so a resolution applies only to sheets.
        if (options.picture.kind != PictureExport::Kind::Sheets)
            return QStringLiteral("--dpi goes with --pictures sheets");
        bool ok = false;
        const int dpi = line.parser.value(line.dpi).toInt(&ok);
        if (!ok || dpi < PictureExport::minimumDpi || dpi > PictureExport::maximumDpi)
            return QStringLiteral("--dpi must be a whole number from %1 to %2, not '%3'")
                    .arg(PictureExport::minimumDpi)
                    .arg(PictureExport::maximumDpi)
                    .arg(line.parser.value(line.dpi));
        options.picture.dpi = dpi;
    }
    return QString();
}

// Returns a callback that rewrites one terminal line, such as "\rpage 3/12", and ends it with a
// newline at the last step. It captures err by reference, so the stream must outlive every call.
Printing::Progress terminalProgress(QTextStream &err, const char *what)
{
    return [&err, what](int done, int total) {
        err << what << done << '/' << total;
        if (done == total)
            err << '\n';
        err.flush();
    };
}

// Loads the inputs kept compressed, as the window does, placed and laid out as settings is:
// each sheet then decodes only its own rows. Null, with error set, when they cannot be read
// whole.
std::unique_ptr<Document> loadCompressed(const Options &options, const Document &settings,
                                         QString *error)
{
    // The settings document passes its placement and paper to the loader, so the loaded document
    // cuts the same way as the exporter's options.
    DocumentLoader loader(options.inputs, options.stitch, &settings);
    QEventLoop loop;
    // finished may already be emitted inside start(). Without the ended flag, exec() would then
    // wait for a quit() that has already happened.
    bool ended = false;
    bool loaded = false;
    QObject::connect(&loader, &DocumentLoader::finished, &loop, [&](bool ok) {
        ended = true;
        loaded = ok;
        loop.quit();
    });
    loader.start();
    if (!ended)
        loop.exec();
    // A failed finish and any load error, including a partial read, both give null with the
    // document's error text.
    if (!loaded || loader.document()->error() != PictureReader::LoadError::None) {
        *error = loader.document()->errorString();
        return nullptr;
    }
    // Ownership of the document passes from the loader to the caller.
    return std::unique_ptr<Document>(loader.takeDocument());
}

// Numbered pictures: bands written as they are cut while the picture decodes, or sheets once it
// is loaded; all of them named only when all are whole.
int runPictures(const Options &options, QTextStream &err, bool showProgress)
{
    // Bands are cut and written while decoding; sheets are drawn from a fully loaded picture.
    const bool bands = options.picture.kind == PictureExport::Kind::Bands;
    PictureFiles files;
    QString reason;
    // PictureFiles is given the inputs as well as the name. A refusal caused by an input
    // (refusedInput) counts as bad usage, exit 2; any other refusal as a write failure, exit 3.
    if (!files.open(options.output, PictureEncoding::suffixOf(options.picture.format),
                    options.inputs, &reason)) {
        err << "pagimo-export: cannot write " << options.output << ": " << reason << '\n'
            << "Try 'pagimo-export --help'.\n";
        err.flush();
        return files.refusedInput() ? BatchExporter::BadUsage : BatchExporter::CannotWrite;
    }
    Document document;
    document.setPlacement(options.placement);
    document.setPaper(options.paper);
    // Built with the same placement and paper as the document, so the bands it cuts as rows arrive
    // match the document's own cuts.
    BandStream stream(options.picture.format, &files, options.placement, options.paper, true);
    if (bands) {
        // For bands, every decoded stretch of rows is handed straight to the stream as it arrives.
        document.setPassingRows(true);
        document.setRowsDecoded(
                [&stream](const QImage &picture, int rows) { stream.rowsDecoded(picture, rows); });
    }
    // Sheets need the whole picture: from files it is kept compressed; standard input is read
    // whole.
    std::unique_ptr<Document> stored;
    Document *loaded = &document;
    // Any "-" among the inputs forces a whole load into document, as do bands. Only file-based
    // sheet exports take the compressed path.
    if (!bands && !options.inputs.contains(QStringLiteral("-"))) {
        stored = loadCompressed(options, document, &reason);
        loaded = stored.get();
    } else if (!(options.inputs.size() == 1 ? document.load(options.inputs.first())
                                            : document.loadSeries(options.inputs, options.stitch))) {
        reason = document.errorString();
        loaded = nullptr;
    }
    // Either path leaves loaded null on failure. The message names the input only when there is
    // exactly one, since a series error has no single file.
    if (!loaded) {
        err << "pagimo-export: "
            << (options.inputs.size() == 1 ? options.inputs.first() + QStringLiteral(": ")
                                           : QString())
            << reason << '\n';
        err.flush();
        return BatchExporter::BadInput;
    }
    // Layout, margins and numbering are applied after loading, as the PDF path does.
    loaded->editLayout(options.fourPages ? Pagination::FourUpLayout : Pagination::SingleLayout);
    loaded->editMarginsTo(options.margins);
    loaded->editPageNumbers(options.pageNumbers);
    const Printing::Progress progress = showProgress
            ? terminalProgress(err, bands ? "\rband " : "\rpage ")
            : Printing::Progress();
    // The stream is passed only for bands; sheets are drawn from the loaded document alone.
    if (!PictureExport::write(*loaded, files, options.picture, progress, &reason,
                              bands ? &stream : nullptr)) {
        err << "pagimo-export: cannot write " << options.output << ": " << reason << '\n';
        err.flush();
        return BatchExporter::CannotWrite;
    }
    return BatchExporter::Success;
}

} // namespace

// A fresh CommandLine is built only to produce the same text that --help prints.
QString BatchExporter::usage()
{
    return CommandLine().helpText();
}

int BatchExporter::run(const QStringList &arguments, QTextStream &out, QTextStream &err,
                       bool showProgress)
{
    Options options;
    bool help = false;
    bool version = false;
    CommandLine line;
    // parse may fill options partly before refusing; nothing below runs on a refusal.
    const QString refusal = parse(line, arguments, options, help, version);
    if (!refusal.isEmpty()) {
        err << "pagimo-export: " << refusal << "\nTry 'pagimo-export --help'.\n";
        err.flush();
        return BadUsage;
    }
    // When both are given, help is printed and the version is not.
    if (help) {
        out << line.helpText();
        out.flush();
        return Success;
    }
    if (version) {
        // PAGIMO_VERSION is a string literal, so the three pieces join into one at compile time.
        out << "pagimo-export " PAGIMO_VERSION "\n";
        out.flush();
        return Success;
    }

    // Picture exports leave here: the PDF target checks and the text reader checks below do not
    // apply to them.
    if (options.pictures)
        return runPictures(options, err, showProgress);

    // The output comes last: when its name is forgotten, the last picture stands in its place.
    const QString output = ReplacementFile::resolveTarget(options.output, nullptr);
    // Standard input has no path, so "-" is skipped. Any other input naming the same file as the
    // output is refused before anything is opened.
    for (const QString &input : qAsConst(options.inputs)) {
        if (input != QLatin1String("-") && ReplacementFile::sameFile(input, options.output)) {
            err << "pagimo-export: the output " << options.output
                << " is also an input; it is left as it is. Give the PDF to write last.\n"
                << "Try 'pagimo-export --help'.\n";
            err.flush();
            return BadUsage;
        }
    }
    // An existing output that Printing::refusedTarget rejects as not a PDF is refused with exit 2
    // and left untouched.
    if (!output.isEmpty() && !Printing::refusedTarget(output).isEmpty()) {
        err << "pagimo-export: the output " << options.output
            << " exists and is not a PDF; it is left as it is. Give the PDF to write last.\n"
            << "Try 'pagimo-export --help'.\n";
        err.flush();
        return BadUsage;
    }

    // Non-empty only with --ocr.
    if (!options.ocrLanguages.isEmpty()) {
        const QStringList missing = TextLayer::missingLanguages(options.ocrLanguages);
        // The reader itself comes first: without it no language can be read.
        const QString problem = !TextLayer::available() ? TextLayer::moduleMessage()
                : missing.isEmpty()                     ? QString()
                                                        : TextLayer::missingMessage(missing);
        // Under --ocr-optional the languages are cleared. The Document and the Prefetch below then
        // get none and write no text, and the progress line reads "page".
        if (!problem.isEmpty()) {
            err << "pagimo-export: " << problem << '\n';
            if (!options.ocrOptional) {
                err << "Give --ocr-optional to write the PDF without text.\n";
                err.flush();
                return TextUnreadable;
            }
            err << "pagimo-export: the PDF is written without text.\n";
            err.flush();
            options.ocrLanguages.clear();
        }
    }

    // The PDF is opened first: each band's image goes into it as soon as it is compressed,
    // while the picture still decodes, and a PNG's rows are given back once their bands are.
    // Memory holds a few bands, however tall the picture.
    Printing::PdfOutput pdf;
    QString reason;
    // The PDF must be open before loading, because the Prefetch writes into its device as rows
    // decode.
    if (!pdf.open(options.output, &reason)) {
        err << "pagimo-export: cannot write " << options.output << ": " << reason << '\n';
        err.flush();
        return CannotWrite;
    }
    Document document;
    document.setPlacement(options.placement);
    document.setPaper(options.paper);
    // Rows are passed on while decoding, and the same callback feeds the Prefetch. Placement and
    // paper must match those given to the Prefetch, so its bands match the document's.
    document.setPassingRows(true);
    document.setTextLanguages(options.ocrLanguages);
    PdfExport::Prefetch prefetch(options.placement, options.paper, true, pdf.device(),
                                 options.ocrLanguages);
    document.setRowsDecoded(
            [&prefetch](const QImage &picture, int rows) { prefetch.rowsDecoded(picture, rows); });
    // One input goes through load; several go through loadSeries, joined or stacked according to
    // stitch.
    const bool loaded = options.inputs.size() == 1
            ? document.load(options.inputs.first())
            : document.loadSeries(options.inputs, options.stitch);
    // A picture that could be read only in part is no picture to print.
    if (!loaded || document.error() == PictureReader::LoadError::Incomplete) {
        err << "pagimo-export: "
            << (options.inputs.size() == 1 ? options.inputs.first() + QStringLiteral(": ")
                                           : QString())
            << document.errorString() << '\n';
        err.flush();
        return BadInput;
    }
    // These edits come after loading and before finish, so finish lays out with the requested
    // layout, margins and numbering.
    document.editLayout(options.fourPages ? Pagination::FourUpLayout : Pagination::SingleLayout);
    document.editMarginsTo(options.margins);
    document.editPageNumbers(options.pageNumbers);

    Printing::Progress progress;
    if (showProgress) {
        // The label says when text is being read, so the page count on the terminal reflects the
        // slower OCR pass.
        const char *what = options.ocrLanguages.isEmpty() ? "\rpage " : "\rreading text: page ";
        progress = [&err, what](int done, int total) {
            err << what << done << '/' << total;
            if (done == total)
                err << '\n';
            err.flush();
        };
    }
    // finish completes the PDF from the document and the already-written bands; reason receives
    // its error.
    if (!pdf.finish(document, progress, &reason, &prefetch)) {
        // A failure caused by reading text reports exit 4 with the reader's own message, not a
        // write failure.
        if (prefetch.textFailed()) {
            err << "pagimo-export: " << reason << '\n';
            err.flush();
            return TextUnreadable;
        }
        err << "pagimo-export: cannot write " << options.output << ": " << reason << '\n';
        err.flush();
        return CannotWrite;
    }
    return Success;
}
