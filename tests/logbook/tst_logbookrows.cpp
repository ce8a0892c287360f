/*
 * Renders the logbook's dive and site models as plain text and compares that text line by line
 * with a checked-in reference file. One state object supplies four sections in turn: the normal
 * dive rows, the compact ones, those shared by buddies, and the sites. The switches on that state
 * are set back after use, so the order of the dumps matters both for what each holds and for
 * matching the reference. With the update variable set to 1, the same text overwrites the
 * reference instead.
 */
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QTest>

using testing::LogbookFixture;

namespace {

// A role's value as one line of text: lists by their items, colours by their code.
QString shown(const QVariant &value) {
    // The alpha channel is part of the code, so a change of opacity alone also shows in the dump.
    if (value.typeId() == QMetaType::QColor) return value.value<QColor>().name(QColor::HexArgb);
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList()) {
            const QVariantMap map = item.toMap();
            // An item that is no map converts to an empty one and is rendered by recursion; a map
            // gives only its name. Two maps named A and B come out as [A, B].
            items << (map.isEmpty() ? shown(item) : map.value(QStringLiteral("name")).toString());
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Line breaks are escaped so that a value never spreads over several lines of the dump.
    return value.toString().replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Every role of every row, a row a paragraph, the roles in the model's order.
QString dump(const QAbstractItemModel &model, const QString &title) {
    // QHash iterates in no fixed order, so the roles are sorted by number here; otherwise the dump
    // could differ between runs.
    QMap<int, QByteArray> roles;
    const QHash<int, QByteArray> names = model.roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        roles.insert(it.key(), it.value());
    QString out = QStringLiteral("# ") + title + QLatin1Char('\n');
    for (int row = 0; row < model.rowCount(); ++row) {
        out += QLatin1Char('\n');
        for (auto it = roles.begin(); it != roles.end(); ++it) {
            const QVariant value = model.data(model.index(row, 0), it.key());
            // A role without a value is left out, while an empty string is valid and still prints
            // its name.
            if (!value.isValid()) continue;
            out += QString::fromLatin1(it.value()) + QStringLiteral(": ") + shown(value) + QLatin1Char('\n');
        }
    }
    return out;
}

QString goldenPath() {
    return QStringLiteral(PELARVINDE_LOGBOOK_GOLDEN_DIR "/logbook-rows.txt");
}

} // namespace

class LogbookRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The rows show local times; the reference was written in UTC.
        qputenv("TZ", "UTC");
        // Makes the C library take up the changed TZ.
        tzset();
    }
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // Every text and value the rows of a small logbook show, against the checked-in dump:
    // a change of any row's text shows as a diff. PELARVINDE_UPDATE_GOLDEN=1 rewrites it.
    void theRowsShowWhatTheReferenceShows() {
        LogbookFixture f(0);
        testing::fillShotLogbook(f);
        QJsonObject buddyDive = testing::logbookDiveJson(3);
        buddyDive.insert(QStringLiteral("id"), QStringLiteral("b1"));
        buddyDive.insert(QStringLiteral("owner_id"), QStringLiteral("u9"));
        buddyDive.insert(QStringLiteral("owner_name"), QStringLiteral("Noor"));
        buddyDive.insert(QStringLiteral("heart_count"), 2);
        f.shared << buddyDive;
        auto state = f.makeState();
        // Attached before the switches below, so the model's change signals are checked during
        // them too.
        QAbstractItemModelTester dives(state->diveRows());
        QAbstractItemModelTester sites(state->siteRows());
        // Stops a nearly empty list before it can be written as the reference.
        QVERIFY(state->diveRows()->count() > 8);
        QString actual = dump(*state->diveRows(), QStringLiteral("dives, newest first"));
        state->setCompact(true);
        actual += QLatin1Char('\n') + dump(*state->diveRows(), QStringLiteral("dives, compact"));
        state->setCompact(false);
        state->setShowShared(true);
        actual += QLatin1Char('\n') + dump(*state->diveRows(), QStringLiteral("from buddies"));
        state->setShowShared(false);
        actual += QLatin1Char('\n') + dump(*state->siteRows(), QStringLiteral("sites"));

        if (qEnvironmentVariableIntValue("PELARVINDE_UPDATE_GOLDEN") == 1) {
            QFile out(goldenPath());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.toUtf8());
            return;
        }
        QFile in(goldenPath());
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(goldenPath()));
        const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        const QStringList lines = actual.split(QLatin1Char('\n'));
        // Runs to the longer text; value() gives an empty string past the end, so a surplus line
        // with text fails against an empty one.
        for (qsizetype i = 0; i < std::max(expected.size(), lines.size()); ++i)
            QVERIFY2(lines.value(i) == expected.value(i),
                     qPrintable(QStringLiteral("line %1: \"%2\", the reference has \"%3\"")
                                    .arg(i + 1)
                                    .arg(lines.value(i), expected.value(i))));
    }
};

PELARVINDE_TEST(LogbookRowsTest)
#include "tst_logbookrows.moc"
