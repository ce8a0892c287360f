#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Training agencies and course names, shown as written (never translated).

struct DiveAgency {
    QString code;
    QString fullName;
};

const QList<DiveAgency> &diveAgencies();
const QStringList &padiRecreationalCourses();

// Entries whose text contains the trimmed query, case ignored, in table order; a blank
// query gives all. Accents are not folded.
QList<DiveAgency> agenciesMatching(const QString &query);
QStringList padiRecreationalMatching(const QString &query);
