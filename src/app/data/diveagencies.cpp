#include "data/diveagencies.h"

const QList<DiveAgency> &diveAgencies() {
    static const QList<DiveAgency> agencies{
        {"PADI", "Professional Association of Diving Instructors"},
        {"SSI", "Scuba Schools International"},
        {"NOB", "Nederlandse Onderwatersport Bond"},
        {"CMAS", "Confédération Mondiale des Activités Subaquatiques"},
        {"NAUI", "National Association of Underwater Instructors"},
        {"RAID", "Rebreather Association of International Divers"},
        {"SDI", "Scuba Diving International"},
        {"TDI", "Technical Diving International"},
        {"BSAC", "British Sub-Aqua Club"},
        {"GUE", "Global Underwater Explorers"},
        {"IANTD", "International Association of Nitrox and Technical Divers"},
        {"ANDI", "American Nitrox Divers International"},
        {"IDEA", "International Diving Educators Association"},
        {"NASE", "National Academy of Scuba Educators"},
        {"SNSI", "Scuba and Nitrox Safety International"},
        {"ACUC", "American Canadian Underwater Certifications"},
        {"PDIC", "Professional Diving Instructors Corporation"},
        {"PSAI", "Professional Scuba Association International"},
    };
    return agencies;
}

const QStringList &padiRecreationalCourses() {
    static const QStringList courses{
        "Discover Scuba Diving",     "PADI Seal Team", "Bubblemaker",        "Discover Snorkeling",
        "Advanced Snorkeler",        "Scuba Diver",    "Open Water Diver",   "Adventure Diver",
        "Advanced Open Water Diver", "Rescue Diver",   "Master Scuba Diver", "ReActivate",
    };
    return courses;
}

QList<DiveAgency> agenciesMatching(const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return diveAgencies();
    QList<DiveAgency> hits;
    for (const auto &agency : diveAgencies()) {
        if (agency.code.toLower().contains(q) || agency.fullName.toLower().contains(q)) hits << agency;
    }
    return hits;
}

QStringList padiRecreationalMatching(const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return padiRecreationalCourses();
    QStringList hits;
    for (const auto &course : padiRecreationalCourses()) {
        if (course.toLower().contains(q)) hits << course;
    }
    return hits;
}
