// The species search of the local service.
#include "servicerunner.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing;

// Runs a table of search texts against the service and compares the exact list of ids found. There
// is no separate setup slot: the first row starts the service and signs up, and later rows reuse
// both.
class TaxonRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchFindsNamesAndTakesTheQueryLiterally_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("common name, any case") << "TURTLE" << QStringList{"t-chelonia-mydas"};
        QTest::newRow("Dutch name") << "zeekat" << QStringList{"t-sepia-officinalis"};
        QTest::newRow("scientific name") << "pterois" << QStringList{"t-pterois-volitans"};
        QTest::newRow("one letter asks for nothing") << "o" << QStringList{};
        // One letter alone already finds nothing; adding a percent sign must not turn it into a
        // pattern that matches names containing an o.
        QTest::newRow("wildcards are plain characters") << "o%" << QStringList{};
        QTest::newRow("quotes change nothing") << "' OR 1=1 --" << QStringList{};
    }
    void searchFindsNamesAndTakesTheQueryLiterally() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // Qt Test runs the rows on one object, so the service and token made here last until the
        // end.
        if (!m_svc) {
            m_svc = std::make_unique<LocalService>();
            QVERIFY(m_svc->start());
            m_token = signUp(*m_svc, QStringLiteral("taxa@example.org"));
            QVERIFY(!m_token.isEmpty());
        }
        // Encoding keeps the query whole inside the address: the percent sign of "o%" travels as
        // %25, and spaces and quotes arrive as typed.
        const QUrl url(m_svc->baseUrl() + QStringLiteral("/taxa?limit=12&q=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(query)));
        const RawAnswer a = rawRequest("GET", url, {}, bearer(m_token));
        QCOMPARE(a.status, 200);
        QStringList got;
        for (const auto &item : QJsonDocument::fromJson(a.body).object().value("items").toArray())
            got << item.toObject().value("id").toString();
        QCOMPARE(got, ids);
        QCOMPARE(rawRequest("GET", url).status, 401);
    }

private:
    std::unique_ptr<LocalService> m_svc;
    QString m_token;
};

PELARVINDE_TEST(TaxonRoutesTest)
#include "tst_taxonroutes.moc"
