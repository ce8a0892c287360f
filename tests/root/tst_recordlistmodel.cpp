#include "data/numberformat.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "root/recordlistmodel.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>

namespace {

struct Dive {
    QString id;
    double maxDepth = 0;
    qint64 number = 0;
};

RecordListModel<Dive>::Column idColumn() {
    return {"diveId", [](const Dive &d) { return d.id; }, {}};
}

RecordListModel<Dive>::Column depthColumn() {
    return {"depth", [](const Dive &d) { return formatDecimal(d.maxDepth, 1) + QStringLiteral(" m"); },
            [](const Dive &d) { return QVariant(d.maxDepth); }};
}

RecordListModel<Dive>::Column numberColumn() {
    return {"title",
            [](const Dive &d) {
                return UiCopy::t(QStringLiteral("nDivesPlain"),
                                 {{QStringLiteral("count"), QString::number(d.number)}});
            },
            [](const Dive &d) { return QVariant(d.number); }};
}

int roleOf(const QAbstractItemModel &model, const QByteArray &name) {
    return model.roleNames().key(name, -1);
}

QStringList column(const QAbstractItemModel &model, const QByteArray &role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), roleOf(model, role)).toString();
    return out;
}

} // namespace

class RecordListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTextsBesideTheirSortValues() {
        testing::FakePlatform platform;
        RecordListModel<Dive> model({idColumn(), depthColumn()});
        QAbstractItemModelTester tester(&model);
        QSignalSpy count(&model, &RecordListModelBase::countChanged);
        model.setRecords({{"d1", 9.5, 1}, {"d2", 12.26, 2}});
        QCOMPARE(model.count(), 2);
        QCOMPARE(count.count(), 1);
        QCOMPARE(model.roleNames().values().size(), 4);
        QCOMPARE(column(model, "diveId"), (QStringList{"d1", "d2"}));
        QCOMPARE(column(model, "depth"), (QStringList{"9.5 m", "12.3 m"}));
        QCOMPARE(model.data(model.index(1, 0), roleOf(model, "depthSort")), QVariant(12.26));
        // Without a sort value of its own a role sorts by its text.
        QCOMPARE(model.data(model.index(0, 0), roleOf(model, "diveIdSort")), QVariant(QStringLiteral("d1")));
        QVERIFY(!model.data(model.index(2, 0), roleOf(model, "depth")).isValid());
        QCOMPARE(model.at(1).id, QStringLiteral("d2"));
    }

    void sortsByTheRawValueNotTheText() {
        RecordListModel<Dive> model({idColumn(), depthColumn()});
        model.setRecords({{"a", 9.5, 1}, {"b", 30, 2}, {"c", 10, 3}, {"d", 10, 4}});
        model.sortBy("depth");
        // As texts, "10.0 m" and "30.0 m" would come before "9.5 m".
        QCOMPARE(column(model, "diveId"), (QStringList{"a", "c", "d", "b"}));
        model.sortBy("depth", false);
        QCOMPARE(column(model, "diveId"), (QStringList{"b", "c", "d", "a"}));
        model.sortBy("noSuchRole");
        QCOMPARE(column(model, "diveId"), (QStringList{"b", "c", "d", "a"}));
    }

    void aLanguageChangeRefreshesEveryRow() {
        testing::FakePlatform platform;
        RecordListModel<Dive> model({idColumn(), numberColumn()});
        model.setRecords({{"a", 0, 3}, {"b", 0, 4}});
        QCOMPARE(column(model, "title"), (QStringList{"3 dives", "4 dives"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(column(model, "title"),
                 (QStringList{UiCopy::translate("nl", "nDivesPlain", {{"count", "3"}}),
                              UiCopy::translate("nl", "nDivesPlain", {{"count", "4"}})}));
    }
};

PELARVINDE_TEST(RecordListModelTest)
#include "tst_recordlistmodel.moc"
