#pragma once

#include <QLoggingCategory>

// Every diagnostic category of the program, declared here once. Quiet unless enabled, e.g.
// QT_LOGGING_RULES="pagimo.job.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStart)   // start-up: settings, language
Q_DECLARE_LOGGING_CATEGORY(lcUi)      // the window's commands
Q_DECLARE_LOGGING_CATEGORY(lcLoad)    // reading and paginating pictures
Q_DECLARE_LOGGING_CATEGORY(lcCut)     // cut placement and drags
Q_DECLARE_LOGGING_CATEGORY(lcRender)  // drawing sheets
Q_DECLARE_LOGGING_CATEGORY(lcJob)     // saves and prints off the GUI thread
Q_DECLARE_LOGGING_CATEGORY(lcUpdater) // the update check
