#pragma once

#include "data/instant.h"

#include <QDateTime>
#include <QString>

// How long ago a notice came, in local time: now, minutes, today or yesterday with the
// clock time, else the day. Days are calendar days, so a change of the clocks between
// yesterday and today does not make yesterday read as today.
QString noticeTimeLabel(const Instant &time, const QDateTime &now);
