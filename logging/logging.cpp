/*
 * Defines each of the program's logging categories once, showing info messages and above by
 * default while debug output stays off.
 */
#include "logging/logging.h"

Q_LOGGING_CATEGORY(lcStart, "pagimo.start", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "pagimo.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLoad, "pagimo.load", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCut, "pagimo.cut", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRender, "pagimo.render", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJob, "pagimo.job", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdater, "pagimo.updater", QtInfoMsg)
