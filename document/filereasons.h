#pragma once

#include <QString>

class QFile;

// Why a file could not be read, in the program's language: the common causes (not there, no
// permission, a folder) named as a user would, the system's own words for the rest.
namespace FileReasons {

// file failed to open or read.
QString cannotRead(const QFile &file);

} // namespace FileReasons
