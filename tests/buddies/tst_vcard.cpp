// Contact cards: what the writer writes reads back field by field, and cards written by
// other address books read as their authors meant.
#include "features/buddies/cards/buddycardfiles.h"
#include "features/buddies/cards/vcardcodec.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(BuddyCard)

namespace {

BuddyCard named(const QString &name) {
    BuddyCard card;
    card.name = name;
    return card;
}

} // namespace

class VCardTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<BuddyCard>("card");
        BuddyCard full = named(QStringLiteral("Jan van Dijk"));
        full.email = QStringLiteral("jan@example.org");
        full.phone = QStringLiteral("+31 6 1234 5678");
        full.phoneWork = QStringLiteral("020-555 1234");
        full.address = QStringLiteral("Kade 1; achterom, boven");
        full.city = QStringLiteral("Den Helder");
        full.country = QStringLiteral("NL");
        full.website = QStringLiteral("https://dijk.example");
        full.certification = QStringLiteral("Rescue Diver");
        full.certNumber = QStringLiteral("R-123\\4");
        full.birthday = QDate(1980, 5, 17);
        full.sex = QStringLiteral("Man");
        QTest::newRow("every field") << full;
        BuddyCard greek = named(QStringLiteral("Νίκος Παπαδόπουλος"));
        greek.city = QStringLiteral("Ηράκλειο");
        greek.sex = QStringLiteral("Vrouw");
        QTest::newRow("greek") << greek;
        BuddyCard polish = named(QStringLiteral("Łukasz Żółć"));
        polish.address = QStringLiteral("ul. Świętokrzyska 12");
        polish.sex = QStringLiteral("Anders");
        QTest::newRow("polish") << polish;
        BuddyCard japanese = named(QStringLiteral("山田 花子"));
        japanese.certification = QStringLiteral("オープンウォーター");
        QTest::newRow("japanese") << japanese;
        QTest::newRow("one word") << named(QStringLiteral("Zeester"));
    }
    void roundTrip() {
        QFETCH(BuddyCard, card);
        const QString text = decodeCardFile(encodeCardFile(encodeVCard(card)));
        const QList<BuddyCard> read = parseVCards(text);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first(), card);
    }

    void writtenLines() {
        BuddyCard card = named(QStringLiteral("Jan van Dijk"));
        card.certification = QStringLiteral("Rescue Diver");
        card.sex = QStringLiteral("onbekend");
        const QString text = encodeVCard(card);
        QVERIFY(text.startsWith(QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Pelarvinde//iCard//NL\n")));
        QVERIFY(text.contains(QStringLiteral("\nFN:Jan van Dijk\nN:Dijk;Jan van;;;\n")));
        QVERIFY(text.contains(QStringLiteral("\nX-PELARVINDE-CERT:Rescue Diver\nTITLE:Rescue Diver\n")));
        QVERIFY(!text.contains(QStringLiteral("GENDER")));
        QVERIFY(text.endsWith(QStringLiteral("END:VCARD\n")));
        const QString nameless = encodeVCard(BuddyCard{});
        QVERIFY(nameless.contains(QStringLiteral("\nFN:\nN:;;;;\n")));
        QVERIFY(parseVCards(nameless).isEmpty());
    }

    void thirdParty_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<BuddyCard>("expected");
        BuddyCard folded = named(QStringLiteral("Annemarie Zeewolde-Verbeek"));
        QTest::newRow("folded line") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Annemarie Zee\r\n wolde-Verbeek\r\nEND:VCARD\r\n")
                                     << folded;
        BuddyCard grouped = named(QStringLiteral("Piet"));
        grouped.email = QStringLiteral("piet@example.org");
        QTest::newRow("item group") << QByteArray("BEGIN:VCARD\nFN:Piet\nitem1.EMAIL;type=internet:piet@example.org\n"
                                                  "other.TEL:123\nEND:VCARD\n")
                                    << grouped;
        BuddyCard qp = named(QStringLiteral("René"));
        QTest::newRow("quoted-printable latin-1")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:Ren=E9\nEND:VCARD\n") << qp;
        BuddyCard qpUtf8 = named(QStringLiteral("Zoë Ångström"));
        QTest::newRow("quoted-printable utf-8")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =C3=85ngstr=C3=B6m\n"
                          "END:VCARD\n")
            << qpUtf8;
        BuddyCard work = named(QStringLiteral("Kees"));
        work.phoneWork = QStringLiteral("010 111");
        work.phone = QStringLiteral("06 222");
        QTest::newRow("work,voice and bare WORK")
            << QByteArray("BEGIN:VCARD\nFN:Kees\nTEL;TYPE=Work,Voice:010 111\nTEL;WORK:06 222\nEND:VCARD\n") << work;
        const QByteArray eighty(80, 'x');
        BuddyCard note80 = named(QStringLiteral("Noor"));
        note80.certification = QString::fromLatin1(eighty);
        QTest::newRow("note of 80") << QByteArray("BEGIN:VCARD\nFN:Noor\nNOTE:" + eighty + "\nEND:VCARD\n") << note80;
        QTest::newRow("note of 81") << QByteArray("BEGIN:VCARD\nFN:Noor\nNOTE:" + eighty + "y\nEND:VCARD\n")
                                    << named(QStringLiteral("Noor"));
        BuddyCard certWins = named(QStringLiteral("Noor"));
        certWins.certification = QStringLiteral("Divemaster");
        QTest::newRow("cert wins over title and note")
            << QByteArray("BEGIN:VCARD\nFN:Noor\nTITLE:Boss\nNOTE:short\nX-PELARVINDE-CERT:Divemaster\nEND:VCARD\n")
            << certWins;
        QTest::newRow("birthday without a year")
            << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:--05-17\nEND:VCARD\n") << named(QStringLiteral("Bo"));
        BuddyCard compact = named(QStringLiteral("Bo"));
        compact.birthday = QDate(1979, 2, 1);
        QTest::newRow("birthday of eight digits, day rolled over")
            << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:19790132\nBDAY:19800101\nEND:VCARD\n") << compact;
        BuddyCard timed = named(QStringLiteral("Bo"));
        timed.birthday = QDate(1980, 5, 17);
        QTest::newRow("birthday with a time") << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:1980-05-17T00:00:00Z\nEND:VCARD\n")
                                              << timed;
        BuddyCard fromN = named(QStringLiteral("Jan Jansen"));
        QTest::newRow("name from N") << QByteArray("BEGIN:VCARD\nN:Jansen;Jan;;;\nEND:VCARD\n") << fromN;
        BuddyCard phone = named(QStringLiteral("Sofía Núñez"));
        phone.email = QStringLiteral("sofia@example.es");
        phone.phone = QStringLiteral("+34 600 000 000");
        phone.city = QStringLiteral("Cádiz");
        phone.country = QStringLiteral("España");
        QTest::newRow("utf-8 as a phone writes it")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\n"
                          "N:Núñez;Sofía;;;\r\nFN:Sofía Núñez\r\nitem1.EMAIL;type=INTERNET;type=pref:sofia@example.es\r\n"
                          "TEL;type=CELL;type=VOICE;type=pref:+34 600 000 000\r\n"
                          "item2.ADR;type=HOME;type=pref:;;;Cádiz;;;España\r\nitem2.X-ABADR:es\r\nEND:VCARD\r\n")
            << phone;
        BuddyCard latin1 = named(QStringLiteral("Zoë"));
        latin1.city = QStringLiteral("Malmö");
        QTest::newRow("latin-1 file of an earlier version")
            << QByteArray("BEGIN:VCARD\nFN:Zo\xEB\nADR;TYPE=HOME:;;;Malm\xF6;;;\nEND:VCARD\n") << latin1;
    }
    void thirdParty() {
        QFETCH(QByteArray, file);
        QFETCH(BuddyCard, expected);
        const QList<BuddyCard> read = parseVCards(decodeCardFile(file));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first(), expected);
    }

    void entries() {
        const QByteArray file("junk\nBEGIN:VCARD\nFN:Een\nEND:VCARD\nEND:VCARD\nBEGIN:VCARD\nN:;;;;\nEND:VCARD\n"
                              "begin:vcard\nfn:Twee\nend:vcard\nBEGIN:VCARD\nFN:Open\n");
        const QList<BuddyCard> read = parseVCards(decodeCardFile(file));
        QCOMPARE(read.size(), 2);
        QCOMPARE(*read.at(0).name, QStringLiteral("Een"));
        QCOMPARE(*read.at(1).name, QStringLiteral("Twee"));
    }

    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QStringLiteral(" Jan ") << QStringLiteral("Jan.vcf");
        QTest::newRow("slash and colon") << QStringLiteral("A/B:C") << QStringLiteral("A_B_C.vcf");
        QTest::newRow("all refused") << QStringLiteral("\\*?\"<>|") << QStringLiteral("_______.vcf");
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("buddy.vcf");
    }
    void fileNames() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(buddyCardFileName(named(name)), file);
    }

    void fileWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.vcf"));
        BuddyCard card = named(QStringLiteral("Ζωή"));
        QVERIFY(writeBuddyCardFile(path, card));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("FN:\xCE\x96\xCF\x89\xCE\xAE\n"));
        QCOMPARE(readBuddyCardFile(path), QList<BuddyCard>{card});
        // A folder that does not exist: no file, and false.
        const QString missing = dir.filePath(QStringLiteral("nope/k.vcf"));
        QVERIFY(!writeBuddyCardFile(missing, card));
        QVERIFY(!QFile::exists(missing));
    }
};

PELARVINDE_TEST(VCardTest)
#include "tst_vcard.moc"
