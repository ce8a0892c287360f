#include "data/marlofeenscales.h"

#include "l10n/uicopy.h"

#include <QHash>
#include <QRegularExpression>

namespace {

struct SiteScale {
    QString chipTitle; // the catalogue's own, or a copy key where it wrote Dutch
    QStringList labels; // code 1 first
    bool titleIsKey = false;
};

const QHash<QString, SiteScale> &siteScales() {
    static const QStringList depthClasses{"10 [m]/33 [Ft]",  "20 [m]/66 [Ft]",  "30 [m]/99 [Ft]",
                                          "40 [m]/132 [Ft]", "50 [m]/165 [Ft]", "60 [m]/198 [Ft]"};
    static const QStringList frequency{"Empty", "Few divers", "Crowded", "Ultra crowded", "Don't know"};
    static const QHash<QString, SiteScale> scales{
        {"experience",
         {"Experience",
          {"All divers", "CMAS * / OW", "CMAS ** / AOW", "CMAS *** / Rescue", "CMAS *** / DiveMaster",
           "Kamikazes/Trimix", "Don't know"}}},
        {"access_time",
         {"Access time",
          {"Instant access", "Short walk from shore (< 5min)", "Short boat time (< 10min)",
           "Good boat time (< 30min)", "Long boat time (> 30min)", "Don't know"}}},
        {"access_ease", {"Access ease", {"Easy to find", "Difficult to find", "Don't know"}}},
        {"biology", {"Biology", {"None", "Poor", "Interesting", "Outstanding", "Don't know"}}},
        {"danger",
         {"Danger",
          {"Depth", "Current", "Dangerous species", "Harpooning", "Boat traffic", "Nets", "Explosives"}}},
        {"avg_depth_class", {"catalogAvgDepthClass", depthClasses, true}},
        {"max_depth_class", {"catalogMaxDepthClass", depthClasses, true}},
        {"week_freq", {"Week frequency", frequency}},
        {"weekend_freq", {"Weekend frequency", frequency}},
        {"current",
         {"current", {"None", "Low ( < 2 knots)", "Medium ( 2-5 knots)", "Strong ( > 5 knots)", "Don't know"}, true}},
        {"visibility",
         {"visibility",
          {"Low (<5 m)", "Medium ( 5 - 10 m)", "Good ( 10 - 30 m)", "Excellent ( > 30 m)", "Don't know"},
          true}},
    };
    return scales;
}

// School scales with coded texts, code 1 first.
const QHash<QString, QStringList> &schoolScales() {
    static const QStringList availability{"Inhouse", "Inhouse, reservation needed",
                                          "Not inhouse, rental possible", "Not possible", "Don't know"};
    static const QHash<QString, QStringList> scales{
        {"tank_filling",
         {"Air", "Air, Nitrox", "Air, Nitrox, Trimix", "Air, Nitrox, Trimix, Heliox",
          "Air, Nitrox, Trimix, Heliair", "Don't know/no fillings."}},
        {"camera_rental", availability},
        {"video", availability},
        {"gear_rental", availability},
        {"education",
         {"No education options", "Open Water Diver", "Advanced Open Water Diver", "Rescue Diver",
          "Divemaster", "Specialties", "Instructor", "Don't know"}},
        {"language", {"English", "Spanish", "Chinees", "German", "French", "Dutch", "Italian", "Don't know"}},
        {"shop_type",
         {"No shop available", "Local shop", "Area shop", "National shop", "Online shop", "Don't know"}},
        {"group_size",
         {"No groups", "Groups <5 persons", "Groups <10 persons", "Groups <15 persons", "Groups <20 persons",
          "Groups >20 persons"}},
    };
    return scales;
}

const QStringList &schoolDays() {
    static const QStringList days{"Not every day", "Every day"};
    return days;
}

// Labels of the education scale that older stored values still hold.
const QHash<QString, QString> &earlierEducationLabels() {
    static const QHash<QString, QString> labels{
        {"No eduction options", "No education options"}, {"CMAS * / OW", "Open Water Diver"},
        {"CMAS ** / AOW", "Advanced Open Water Diver"},  {"CMAS *** / Rescue", "Rescue Diver"},
        {"CMAS *** / DiveMaster", "Divemaster"},
    };
    return labels;
}

} // namespace

QString marlofeenScaleLabel(const QString &scale, int code) {
    const auto it = siteScales().constFind(scale);
    if (it != siteScales().constEnd() && code >= 1 && code <= it->labels.size() &&
        !it->labels[code - 1].isEmpty())
        return it->labels[code - 1];
    return QString::number(code);
}

QString marlofeenChipTitle(const QString &scale) {
    const auto it = siteScales().constFind(scale);
    if (it == siteScales().constEnd() || it->chipTitle.isEmpty()) return scale;
    return it->titleIsKey ? UiCopy::t(it->chipTitle) : it->chipTitle;
}

QString marlofeenChipText(const QString &scale, int code) {
    return marlofeenChipTitle(scale) + QStringLiteral(": ") + marlofeenScaleLabel(scale, code);
}

QString marlofeenScaleLabelCompact(const QString &scale, int code) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return marlofeenScaleLabel(scale, code)
        .replace(QStringLiteral("[m]"), QStringLiteral("m"))
        .replace(QStringLiteral("[Ft]"), QStringLiteral("ft"))
        .replace(whitespace, QStringLiteral(" "))
        .trimmed()
        .replace(QStringLiteral("( "), QStringLiteral("("));
}

QStringList marlofeenSchoolChoices(const QString &scale) {
    if (scale == u"days") return schoolDays();
    return schoolScales().value(scale);
}

QStringList marlofeenSchoolMatching(const QString &query) {
    const QStringList &education = schoolScales()[QStringLiteral("education")];
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return education;
    QStringList hits;
    for (const auto &text : education) {
        if (text.toLower().contains(q)) hits << text;
    }
    return hits;
}

std::optional<QString> marlofeenSchoolStoredValue(const QString &scale, const std::optional<QString> &value) {
    QString text = value.value_or(QString()).trimmed();
    if (text.isEmpty() || text == u"No Selection" || text == u"Not selected") return std::nullopt;
    if (scale == u"education") text = earlierEducationLabels().value(text, text);
    const auto it = schoolScales().constFind(scale);
    if (it == schoolScales().constEnd() || it->contains(text)) return text;
    bool isNumber = false;
    const int code = text.toInt(&isNumber);
    if (isNumber && code >= 1 && code <= it->size()) return it->at(code - 1);
    return text;
}
