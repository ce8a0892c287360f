// Contact cards: what the writer writes reads back field by field, and cards written by
// other address books read as their authors meant.
#include "features/buddies/cards/buddycardfiles.h"
#include "features/buddies/cards/vcardcodec.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the contact card codec in both directions and the file functions built on it. A card goes
// through encodeVCard to text and encodeCardFile to bytes, and comes back through decodeCardFile
// and parseVCards; foreign cards enter as raw bytes halfway along that path. Results are mostly
// compared as whole cards, so a field filled by mistake fails a test as surely as a lost one.
// Cards travel as columns of the data tables, which is why the type is declared to Qt's meta-type
// system here. Each test builds its own cards and shares no state with the others.
Q_DECLARE_METATYPE(BuddyCard)

namespace {

// Sets the name and leaves the other fields at their defaults, so an expected card built from it
// also states that nothing else may be read.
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
        // The semicolon separates the parts of an ADR value and the comma separates list values,
        // so both must come back as plain text without moving the city or country.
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
        // The third value of sex in these rows besides Man and Vrouw; it has to survive the trip
        // through its coded form.
        polish.sex = QStringLiteral("Anders");
        QTest::newRow("polish") << polish;
        BuddyCard japanese = named(QStringLiteral("山田 花子"));
        japanese.certification = QStringLiteral("オープンウォーター");
        QTest::newRow("japanese") << japanese;
        QTest::newRow("one word") << named(QStringLiteral("Zeester"));
        // A line break in a field is written escaped, so nothing after it becomes a property
        // of its own and the fields after it keep their places.
        BuddyCard lines = named(QStringLiteral("Anne\nMarie"));
        lines.email = QStringLiteral("anne@example.org");
        lines.phone = QStringLiteral("06 1\n06 2");
        lines.phoneWork = QStringLiteral("010\n020");
        lines.address = QStringLiteral("Main St\nEMAIL:x@y");
        lines.city = QStringLiteral("Den\nHelder");
        lines.country = QStringLiteral("NL\nBE");
        lines.website = QStringLiteral("https://a.example\nURL:https://b.example");
        lines.certification = QStringLiteral("Rescue\nDiver");
        // Written raw, the second line of this value would close the card early.
        lines.certNumber = QStringLiteral("R-1\nEND:VCARD");
        lines.birthday = QDate(1975, 12, 31);
        lines.sex = QStringLiteral("Vrouw");
        QTest::newRow("line breaks in every field") << lines;
        // The value holds a backslash followed by the letter n, not a line break. A reader that
        // replaces \n before it has paired up the backslashes would break the name in two.
        BuddyCard slashes = named(QStringLiteral("Back\\nslash"));
        slashes.address = QStringLiteral("C:\\new\\;old");
        // Two backslashes, an n and a closing backslash: escapes must be taken in pairs from the
        // left, and the last one must not swallow what follows the value.
        slashes.certNumber = QStringLiteral("\\\\n\\");
        QTest::newRow("backslashes before n and ;") << slashes;
        BuddyCard longer = named(QStringLiteral("Maria-Anneke Ångström-Zeewolde van der Oosterschelde tot Bruinisse"));
        // In UTF-8 this is 40 x 2 + 2 x 4 + 30 x 3 = 178 octets, so the value must be folded among
        // characters of two, three and four octets.
        longer.address = QString(40, QChar(0x00E9)) + QStringLiteral("🐠🐙") + QString(30, QChar(0x6D77));
        longer.website = QStringLiteral("https://example.org/") + QString(120, QLatin1Char('a'));
        // The single x shifts the two-octet letters after it by one. With the 18 octets of
        // "X-PELARVINDE-CERT:" the sum is 18 + 52 + 1 + 4 = 75, so the limit falls exactly between
        // two letters.
        longer.certification = QString(26, QChar(0x00E5)) + QStringLiteral("x") + QString(40, QChar(0x00E5));
        QTest::newRow("long values folded") << longer;
    }
    void roundTrip() {
        QFETCH(BuddyCard, card);
        // Goes through bytes as well as text, so folding and character encoding are tested
        // together with the escaping.
        const QString text = decodeCardFile(encodeCardFile(encodeVCard(card)));
        const QList<BuddyCard> read = parseVCards(text);
        // Stops the test before first() can be called on an empty list.
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first(), card);
    }

    void writtenLines() {
        BuddyCard card = named(QStringLiteral("Jan van Dijk"));
        card.certification = QStringLiteral("Rescue Diver");
        card.sex = QStringLiteral("onbekend");
        const QString text = encodeVCard(card);
        QVERIFY(text.startsWith(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Pelarvinde//iCard//NL\r\n")));
        // The last word becomes the family name and the rest the given name: "Jan van Dijk" gives
        // "Dijk" and "Jan van". FN keeps the name whole.
        QVERIFY(text.contains(QStringLiteral("\r\nFN:Jan van Dijk\r\nN:Dijk;Jan van;;;\r\n")));
        // The certification is written twice: in a property of its own, and as TITLE, which other
        // address books know.
        QVERIFY(text.contains(QStringLiteral("\r\nX-PELARVINDE-CERT:Rescue Diver\r\nTITLE:Rescue Diver\r\n")));
        QVERIFY(!text.contains(QStringLiteral("GENDER")));
        QVERIFY(text.endsWith(QStringLiteral("END:VCARD\r\n")));
        // FN and N are mandatory in vCard 3.0, so they are written even when empty. The reader
        // drops a card without a name, so this one does not survive a round trip.
        const QString nameless = encodeVCard(BuddyCard{});
        QVERIFY(nameless.contains(QStringLiteral("\r\nFN:\r\nN:;;;;\r\n")));
        QVERIFY(parseVCards(nameless).isEmpty());
        // vCard 3.0 has no GENDER; the sex travels in a property of this program's own.
        card.sex = QStringLiteral("Man");
        const QString withSex = encodeVCard(card);
        QVERIFY(!withSex.contains(QStringLiteral("GENDER")));
        QVERIFY(withSex.contains(QStringLiteral("\r\nX-PELARVINDE-SEX:M\r\n")));
        // A line break of any kind in a value is one escaped "\n".
        BuddyCard breaks = named(QStringLiteral("Bo"));
        // The CR LF must be taken as a pair before single characters are looked at, or it would
        // give two escapes; the three breaks here give exactly three.
        breaks.address = QStringLiteral("a\r\nb\rc\nd");
        // The street is the third part of ADR, after the post office box and the extended address,
        // hence the two leading semicolons.
        QVERIFY(encodeVCard(breaks).contains(QStringLiteral("\r\nADR;TYPE=HOME:;;a\\nb\\nc\\nd;;;;\r\n")));
    }

    // Every physical line ends in CR LF and holds at most 75 octets, a continuation starts
    // with one space, and no UTF-8 character is cut in two.
    void foldedLines() {
        BuddyCard card = named(QString(30, QChar(0x00E9)) + QStringLiteral(" ") + QString(50, QChar(0x6D77)));
        card.address = QStringLiteral("Kade 1\nachterom");
        card.website = QStringLiteral("https://example.org/") + QString(200, QLatin1Char('w'));
        card.certification = QString(80, QLatin1Char('c')) + QStringLiteral("🐠🐙🦈") + QString(80, QLatin1Char('c'));
        const QByteArray bytes = encodeCardFile(encodeVCard(card));
        QVERIFY(bytes.endsWith("END:VCARD\r\n"));
        QList<QByteArray> physical = bytes.split('\n');
        // Splitting after the final LF leaves one empty piece. Taking it off proves the file ends
        // in a line feed and keeps the loop below to real lines.
        QVERIFY(physical.takeLast().isEmpty());
        QVERIFY(physical.size() > 12);
        int continued = 0;
        for (const QByteArray &raw : physical) {
            QVERIFY2(raw.endsWith('\r'), raw.constData());
            // The limit of 75 octets does not count the line ending, so the CR is taken off before
            // measuring.
            const QByteArray line = raw.chopped(1);
            QVERIFY2(!line.contains('\r'), raw.constData());
            QVERIFY2(line.size() <= 75, raw.constData());
            // A character cut in two decodes to replacement characters, which encode to other
            // bytes than the line had, so the comparison fails.
            QVERIFY2(QString::fromUtf8(line).toUtf8() == line, raw.constData());
            if (line.startsWith(' ')) ++continued;
        }
        // Proves that folding took place; without it the checks above could pass on short lines.
        // The website alone, at 220 octets, needs at least two continuations, as 75 + 74 = 149.
        QVERIFY(continued >= 6);
        QCOMPARE(parseVCards(decodeCardFile(bytes)), QList<BuddyCard>{card});
    }

    // The files are byte arrays rather than strings, because finding out the character encoding is
    // part of what decodeCardFile is tested for.
    void thirdParty_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<BuddyCard>("expected");
        BuddyCard folded = named(QStringLiteral("Annemarie Zeewolde-Verbeek"));
        // The line break and the one space after it both vanish: "Zee" and "wolde" join without a
        // gap.
        QTest::newRow("folded line") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Annemarie Zee\r\n wolde-Verbeek\r\nEND:VCARD\r\n")
                                     << folded;
        BuddyCard grouped = named(QStringLiteral("Piet"));
        grouped.email = QStringLiteral("piet@example.org");
        // The "item1." prefix is skipped and the address read. The number under "other." is not:
        // the expected card has no phone.
        QTest::newRow("item group") << QByteArray("BEGIN:VCARD\nFN:Piet\nitem1.EMAIL;type=internet:piet@example.org\n"
                                                  "other.TEL:123\nEND:VCARD\n")
                                    << grouped;
        BuddyCard qp = named(QStringLiteral("René"));
        // No CHARSET is given and a lone E9 is not valid UTF-8, so it must be read as Latin-1.
        QTest::newRow("quoted-printable latin-1")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:Ren=E9\nEND:VCARD\n") << qp;
        BuddyCard qpUtf8 = named(QStringLiteral("Zoë Ångström"));
        // C3 AB are two octets of one letter, so the octets must be gathered before they are
        // decoded as text.
        QTest::newRow("quoted-printable utf-8")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =C3=85ngstr=C3=B6m\n"
                          "END:VCARD\n")
            << qpUtf8;
        BuddyCard work = named(QStringLiteral("Kees"));
        work.phoneWork = QStringLiteral("010 111");
        work.phone = QStringLiteral("06 222");
        // The second number lands in phone although it carries a bare WORK, and the first stays
        // the work number.
        QTest::newRow("work,voice and bare WORK")
            << QByteArray("BEGIN:VCARD\nFN:Kees\nTEL;TYPE=Work,Voice:010 111\nTEL;WORK:06 222\nEND:VCARD\n") << work;
        const QByteArray eighty(80, 'x');
        BuddyCard note80 = named(QStringLiteral("Noor"));
        note80.certification = QString::fromLatin1(eighty);
        QTest::newRow("note of 80") << QByteArray("BEGIN:VCARD\nFN:Noor\nNOTE:" + eighty + "\nEND:VCARD\n") << note80;
        // At 81 characters the note is ignored as a whole, not cut to 80. A note up to that length
        // is taken as the certification.
        QTest::newRow("note of 81") << QByteArray("BEGIN:VCARD\nFN:Noor\nNOTE:" + eighty + "y\nEND:VCARD\n")
                                    << named(QStringLiteral("Noor"));
        BuddyCard certWins = named(QStringLiteral("Noor"));
        certWins.certification = QStringLiteral("Divemaster");
        // The winning property comes last in the file, so the choice goes by property and not by
        // order.
        QTest::newRow("cert wins over title and note")
            << QByteArray("BEGIN:VCARD\nFN:Noor\nTITLE:Boss\nNOTE:short\nX-PELARVINDE-CERT:Divemaster\nEND:VCARD\n")
            << certWins;
        // A date cannot be made without a year, so the birthday stays unset while the rest of the
        // card is kept.
        QTest::newRow("birthday without a year")
            << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:--05-17\nEND:VCARD\n") << named(QStringLiteral("Bo"));
        BuddyCard compact = named(QStringLiteral("Bo"));
        compact.birthday = QDate(1979, 2, 1);
        // Day 32 of January 1979 is carried over to 1 February, and that first BDAY stands: the
        // second does not replace it.
        QTest::newRow("birthday of eight digits, day rolled over")
            << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:19790132\nBDAY:19800101\nEND:VCARD\n") << compact;
        BuddyCard timed = named(QStringLiteral("Bo"));
        timed.birthday = QDate(1980, 5, 17);
        // The date is taken as written; the time and its zone do not move it to another day.
        QTest::newRow("birthday with a time") << QByteArray("BEGIN:VCARD\nFN:Bo\nBDAY:1980-05-17T00:00:00Z\nEND:VCARD\n")
                                              << timed;
        BuddyCard fromN = named(QStringLiteral("Jan Jansen"));
        // N holds the family name first, so without an FN the two parts are swapped to give "Jan
        // Jansen".
        QTest::newRow("name from N") << QByteArray("BEGIN:VCARD\nN:Jansen;Jan;;;\nEND:VCARD\n") << fromN;
        BuddyCard phone = named(QStringLiteral("Sofía Núñez"));
        phone.email = QStringLiteral("sofia@example.es");
        phone.phone = QStringLiteral("+34 600 000 000");
        phone.city = QStringLiteral("Cádiz");
        phone.country = QStringLiteral("España");
        // City and country are the fourth and seventh parts of ADR, and the empty parts between
        // them must keep their places. The X-ABADR line adds nothing to the card.
        QTest::newRow("utf-8 as a phone writes it")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\n"
                          "N:Núñez;Sofía;;;\r\nFN:Sofía Núñez\r\nitem1.EMAIL;type=INTERNET;type=pref:sofia@example.es\r\n"
                          "TEL;type=CELL;type=VOICE;type=pref:+34 600 000 000\r\n"
                          "item2.ADR;type=HOME;type=pref:;;;Cádiz;;;España\r\nitem2.X-ABADR:es\r\nEND:VCARD\r\n")
            << phone;
        BuddyCard slash = named(QStringLiteral("Back\\nslash"));
        slash.city = QStringLiteral("C:\\Nieuw");
        QTest::newRow("an escaped backslash before n")
            << QByteArray("BEGIN:VCARD\nFN:Back\\\\nslash\nADR:;;;C:\\\\Nieuw;;;\nEND:VCARD\n") << slash;
        BuddyCard repeated = named(QStringLiteral("Kees"));
        repeated.phoneWork = QStringLiteral("010 111");
        repeated.phone = QStringLiteral("06 222");
        // The type parameters add up: a reader that kept just the last one would see "pref" and
        // lose WORK.
        QTest::newRow("repeated type parameters as phones write them")
            << QByteArray("BEGIN:VCARD\r\nFN:Kees\r\nTEL;type=WORK;type=VOICE;type=pref:010 111\r\n"
                          "TEL;type=CELL;type=VOICE:06 222\r\nEND:VCARD\r\n")
            << repeated;
        BuddyCard labelled = named(QStringLiteral("Kees"));
        labelled.address = QStringLiteral("Kade 1");
        labelled.city = QStringLiteral("Den Helder");
        labelled.country = QStringLiteral("NL");
        labelled.email = QStringLiteral("kees@example.org");
        // The value starts at the first colon outside quotes. A cut at the first colon of the ADR
        // line would fall inside the label.
        QTest::newRow("quoted parameters holding : and ;")
            << QByteArray("BEGIN:VCARD\nFN:Kees\nADR;LABEL=\"Kade 1; Den Helder: NL\";TYPE=HOME:;;Kade 1;Den Helder;;;NL\n"
                          "EMAIL;X-NOTE=\"a:b;c\":kees@example.org\nEND:VCARD\n")
            << labelled;
        BuddyCard soft = named(QStringLiteral("Zoë Verbeek-Ångström"));
        soft.address = QStringLiteral("Kade 1\nAchterom");
        soft.city = QStringLiteral("Den Helder");
        soft.certification = QStringLiteral("Rescue\nDiver");
        // An "=" at the line end joins the next line even though that has no leading space, and
        // the space before it in "Den =" is kept. An encoded CR LF becomes one line break in the
        // value.
        QTest::newRow("quoted-printable soft line breaks and an encoded line break")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB Verbeek-=\r\n"
                          "=C3=85ngstr=C3=B6m\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Kade 1=0D=0AAchterom;Den =\r\n"
                          "Helder;;;\r\nNOTE;QUOTED-PRINTABLE:Rescue=0D=0ADiver\r\nEND:VCARD\r\n")
            << soft;
        BuddyCard uri = named(QStringLiteral("Léa"));
        uri.phone = QStringLiteral("+33 6 12 34 56 78");
        uri.phoneWork = QStringLiteral("+33 1 23 45 67 89");
        uri.sex = QStringLiteral("Vrouw");
        // The "tel:" in front is dropped in either case, and the quoted "work,voice" is still
        // split into types. GENDER is understood when read, though the writer does not use it.
        QTest::newRow("phones as tel addresses and a 4.0 gender")
            << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Léa\nTEL;VALUE=uri;TYPE=cell:tel:+33 6 12 34 56 78\n"
                          "TEL;VALUE=uri;TYPE=\"work,voice\":TEL:+33 1 23 45 67 89\nGENDER:F\nEND:VCARD\n")
            << uri;
        BuddyCard latin1 = named(QStringLiteral("Zoë"));
        latin1.city = QStringLiteral("Malmö");
        // The bytes EB and F6 stand alone here, which is not valid UTF-8, so the text is read as
        // Latin-1.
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
        // Two of the entries count. The junk line and the stray END are skipped, the card with an
        // empty N has no name and is dropped, lower case keywords are accepted, and the last card
        // is left out because it never ends.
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
        // Each refused character becomes one underscore, so seven characters give seven
        // underscores.
        QTest::newRow("all refused") << QStringLiteral("\\*?\"<>|") << QStringLiteral("_______.vcf");
        // Nothing is left after trimming, so a fixed name stands in and the file is not called
        // just ".vcf".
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
        // Looks at the raw bytes, the UTF-8 form of the three Greek letters. Reading back alone
        // would not show a wrong encoding that writer and reader shared.
        QVERIFY(written.readAll().contains("\r\nFN:\xCE\x96\xCF\x89\xCE\xAE\r\n"));
        QCOMPARE(readBuddyCardFile(path), QList<BuddyCard>{card});
        // A folder that does not exist: no file, and false.
        const QString missing = dir.filePath(QStringLiteral("nope/k.vcf"));
        // The missing folder is not created, and the failure is reported through the return value.
        QVERIFY(!writeBuddyCardFile(missing, card));
        QVERIFY(!QFile::exists(missing));
    }
};

PELARVINDE_TEST(VCardTest)
#include "tst_vcard.moc"
