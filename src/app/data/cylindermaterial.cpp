#include "data/cylindermaterial.h"

#include <QHash>
#include <QRegularExpression>

QString normalizeCylinderMaterial(const QString &text) {
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> map;
        const auto add = [&map](const char *stored, std::initializer_list<const char *> texts) {
            for (const char *t : texts)
                map.insert(QString::fromUtf8(t), QString::fromLatin1(stored));
        };
        add("steel", {"steel", "staal", "stahl", "acier", "acero", "st"});
        add("aluminium", {"aluminium", "aluminum", "alu", "al", "aluminio"});
        add("carbon", {"carbon", "carbone", "carbono", "cf", "carbon fiber", "carbon fibre", "carbonfiber",
                       "carbonfibre", "carbon composite", "composite", "composiet", "komposit", "kohlefaser",
                       "fibre de carbone", "fibra de carbono"});
        add("other", {"other", "anders"});
        return map;
    }();
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    const QString key = text.trimmed().toLower().replace(separators, QStringLiteral(" "));
    return spellings.value(key, text.trimmed());
}
