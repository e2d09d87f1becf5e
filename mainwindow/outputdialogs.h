#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Document;
class QPrinter;
class QWidget;

// The dialogs that choose where output goes, and the rules for their answers: the pictures to
// open, the PDF to save to, the printer and its range of sheets.
namespace OutputDialogs {

// The open-dialog filters: the usual four formats first, then every format read, then all.
QStringList openFilters();
// Asks for pictures to open (several make a series), starting in folder; empty when cancelled.
QStringList askPictures(QWidget *parent, const QString &folder);

// The file name to save as: ".pdf" added unless the name already ends in it.
QString pdfFileName(const QString &chosen);
// Asks for the PDF to save, proposing proposal; empty when cancelled.
QString askPdfName(QWidget *parent, const QString &proposal);

// A print range of sheets kept to the sheets there are; false when none is left.
bool clampRange(int sheets, int &from, int &to);
// Asks for a printer for document's sheets, opening on the document's paper; null when
// cancelled, or when the range chosen has no sheet (refusal then says so).
std::shared_ptr<QPrinter> askPrinter(QWidget *parent, const Document &document, QString *refusal);

} // namespace OutputDialogs
