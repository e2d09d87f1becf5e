/*
 * Builds an empty update with the given QObject parent; the updater fills its fields through the
 * setters.
 */
#include "updater/fvavailableupdate.h"

FvAvailableUpdate::FvAvailableUpdate(QObject *parent)
    : QObject(parent)
{ }
