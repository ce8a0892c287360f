#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QString>

class QObject;

// The dossier's screens open alike: a keyboard sheet over the dimmed window, the view given
// `state` and the route owning it; the page and the editor at most 92 % of the window's
// height, the share sheets as high as their content. None closes on a tap beside it, so
// typed work is not lost to a stray click.
RouteSpec dossierSheetRoute(const QString &typeName, const QString &key, QObject *state, int maxWidth,
                            bool fitsContent);
