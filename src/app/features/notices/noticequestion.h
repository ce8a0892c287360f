#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// A yes/no dialog on the current navigator; `key` ends in "-confirm", and its cancel and
// yes buttons take the same stem with "-cancel" and "-yes". True only from the yes button.
[[nodiscard]] QCoro::Task<bool> askNoticeQuestion(QString title, QString body, QString confirmLabel, QString key);
