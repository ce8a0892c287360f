#pragma once

#include "features/globe/globeselectioncontroller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class GlobeSelectionController;
class LogbookPageState;
class NoticeHostState;
class PelarvindeAppState;

// The notice host of the signed-in shell, with the screens its notices open; also lets
// the buddies sheet's chat rows open the chat.
NoticeHostState *makeNoticeHost(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                QPointer<GlobeSelectionController> selection, QObject *parent);

// The globe's selection of the site an approved suggestion names: what the globe's marker
// of the site shows when it has one, else the notice's name and position.
GlobeSiteSelection siteSelectionForApprovedSuggestion(const QString &siteId, const QString &name, GeoPosition position,
                                                      const QList<GlobeMarker> &markers,
                                                      const std::optional<QString> &heroUrl = std::nullopt);
