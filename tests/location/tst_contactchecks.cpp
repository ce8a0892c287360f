#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "testregistry.h"

namespace {

// Looks the text up instead of spelling it out, so rewording a message does not break these tests.
// The key has to be Latin-1.
QString message(const char *key) {
    return UiCopy::t(QString::fromLatin1(key));
}

QString orNone(const std::optional<QString> &text) {
    return text ? *text : QStringLiteral("<none>");
}

} // namespace

class ContactChecksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the Dutch binding made by
    // messagesFollowTheBoundLanguage cannot leak into a later test.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // "<none>" when not an address
        QTest::newRow("plain") << "diver@example.org"
                               << "diver@example.org";
        // Blanks and line ends around the address are dropped, while the row "blank inside" shows
        // that one within it makes the text invalid.
        QTest::newRow("trimmed") << "  diver@reef.co.uk \n"
                                 << "diver@reef.co.uk";
        QTest::newRow("plus and dots") << "a.b+logbook@mail.example"
                                       << "a.b+logbook@mail.example";
        QTest::newRow("two at signs") << "diver@@example.org"
                                      << "<none>";
        QTest::newRow("second at") << "div@er@example.org"
                                   << "<none>";
        QTest::newRow("blank inside") << "di ver@example.org"
                                      << "<none>";
        // The part after the at sign needs a dot, and the next two rows require text on both sides
        // of that dot.
        QTest::newRow("no dot after at") << "diver@localhost"
                                         << "<none>";
        QTest::newRow("nothing before dot") << "diver@.org"
                                            << "<none>";
        QTest::newRow("ends with dot") << "diver@example."
                                       << "<none>";
        QTest::newRow("empty") << ""
                               << "<none>";
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(orNone(optionalEmailValue(text)), value);
        const auto link = emailUriFrom(text);
        QCOMPARE(link.has_value(), value != QLatin1String("<none>"));
        if (link) QCOMPARE(link->toString(), QStringLiteral("mailto:") + value);
        // The field check accepts an empty field and every address.
        const bool accepted = text.trimmed().isEmpty() || link;
        // No value does not mean an error: "" has no address and no error, while "diver@localhost"
        // has no address and gives contactEmailInvalid.
        QCOMPARE(orNone(optionalEmailError(text)),
                 accepted ? QStringLiteral("<none>") : message("contactEmailInvalid"));
    }

    void phone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("international") << "+31 (0)20-123 4567" << true;
        // The rule is loose on purpose of the rows: any text passes once it holds one digit, so
        // "ask for 3" is accepted and "call me" is not.
        QTest::newRow("one digit is enough") << "ask for 3" << true;
        QTest::newRow("no digit") << "call me" << false;
        QTest::newRow("signs only") << "+() -" << false;
        QTest::newRow("empty") << "" << true;
        // Blanks alone count as an empty optional field, so they pass although they hold no digit.
        QTest::newRow("blanks") << "   " << true;
        // QChar::isDigit is true for these characters, so a check built on it would accept this
        // row. Only 0 to 9 may count.
        QTest::newRow("arabic-indic digits are no digits here") << QString::fromUtf8("٠١٢") << false;
    }
    void phone() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(orNone(optionalPhoneError(text)),
                 accepted ? QStringLiteral("<none>") : message("contactPhoneInvalid"));
    }

    void website_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url"); // "<none>" when rejected
        QTest::newRow("bare host with path") << "reefdivers.example/dives?id=3"
                                             << "https://reefdivers.example/dives?id=3";
        // A scheme that was typed is respected: http is not raised to https.
        QTest::newRow("http kept") << "http://old.example"
                                   << "http://old.example";
        QTest::newRow("https kept") << " https://pelarvinde.app/x "
                                    << "https://pelarvinde.app/x";
        QTest::newRow("ftp rejected") << "ftp://files.example"
                                      << "<none>";
        // A scheme alone is not enough; the link needs a host too.
        QTest::newRow("no host") << "https://"
                                 << "<none>";
        QTest::newRow("javascript") << "javascript://alert(1)"
                                    << "<none>";
        QTest::newRow("empty") << ""
                               << "<none>";
    }
    void website() {
        QFETCH(QString, text);
        QFETCH(QString, url);
        const auto link = httpUrlFrom(text);
        QCOMPARE(link ? link->toString() : QStringLiteral("<none>"), url);
        // As with e-mail, a blank field gives no link and still passes the check, so the two
        // results are compared separately.
        const bool accepted = text.trimmed().isEmpty() || link;
        QCOMPARE(orNone(optionalWebsiteError(text)),
                 accepted ? QStringLiteral("<none>") : message("contactWebsiteInvalid"));
    }

    // Each of the first three cases has a bad website as well as an earlier bad field, so the
    // earlier field must win. Together they put phone, email and phoneWork ahead of website; none
    // of them has both a bad phone and a bad email.
    void firstErrorInFieldOrder() {
        QCOMPARE(orNone(firstOptionalContactError(
                     {.phone = "", .email = "bad", .phoneWork = "", .website = "ftp://x"})),
                 message("contactEmailInvalid"));
        QCOMPARE(orNone(firstOptionalContactError(
                     {.phone = "none", .email = "", .phoneWork = "", .website = "ftp://x"})),
                 message("contactPhoneInvalid"));
        // Both phone fields share one message. Since phone is "1" and passes here, the error can
        // only come from phoneWork.
        QCOMPARE(orNone(firstOptionalContactError(
                     {.phone = "1", .email = "", .phoneWork = "x", .website = "ftp://x"})),
                 message("contactPhoneInvalid"));
        QCOMPARE(orNone(firstOptionalContactError(
                     {.phone = "1", .email = "", .phoneWork = "", .website = "ftp://x"})),
                 message("contactWebsiteInvalid"));
        QCOMPARE(orNone(firstOptionalContactError({})), QStringLiteral("<none>"));
    }

    void messagesFollowTheBoundLanguage() {
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(orNone(optionalPhoneError(QStringLiteral("geen"))),
                 UiCopy::translate(QStringLiteral("nl"), QStringLiteral("contactPhoneInvalid")));
        // Without this the comparison above could pass on a Dutch text that merely repeats the
        // English one.
        QVERIFY(orNone(optionalPhoneError(QStringLiteral("geen"))) !=
                UiCopy::translate(QStringLiteral("en"), QStringLiteral("contactPhoneInvalid")));
    }

    // The keyboard column is an int, so the enum needs no metatype declaration to be stored in the
    // table.
    void keyboardForLabel_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("keyboard");
        QTest::newRow("E-mail") << "E-mail" << int(ContactKeyboard::Email);
        QTest::newRow("Work email") << "Work email" << int(ContactKeyboard::Email);
        QTest::newRow("Telefoon werk") << "Telefoon werk" << int(ContactKeyboard::Phone);
        QTest::newRow("Mobiel") << "Mobiel" << int(ContactKeyboard::Phone);
        QTest::newRow("Phone") << "Phone" << int(ContactKeyboard::Phone);
        QTest::newRow("Website") << "Website" << int(ContactKeyboard::Url);
        QTest::newRow("Booking URL") << "Booking URL" << int(ContactKeyboard::Url);
        // The label matches two kinds, and e-mail has to be tested before website to give this
        // result.
        QTest::newRow("email before website") << "Website e-mail" << int(ContactKeyboard::Email);
        // A label that matches no kind falls back to the plain text keyboard.
        QTest::newRow("Name") << "Name" << int(ContactKeyboard::Text);
    }
    void keyboardForLabel() {
        QFETCH(QString, label);
        QFETCH(int, keyboard);
        QCOMPARE(int(keyboardForContactLabel(label)), keyboard);
    }
};

PELARVINDE_TEST(ContactChecksTest)
#include "tst_contactchecks.moc"
