/*
 * Checks how the validation code is taken out of pasted text, be it a link or the bare code.
 * Together the rows fix the rule: keep what follows the last "/v/", cut at the query or fragment,
 * trim, and drop one closing slash. Input with no code gives an empty string.
 */
#include "features/dive_edit/signing/validationtoken.h"
#include "testregistry.h"

class ValidationTokenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokens_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("token");
        QTest::newRow("link with query and fragment") << "https://pelarvinde.app/v/AbC123?src=qr#top"
                                                      << "AbC123";
        QTest::newRow("the last /v/ counts") << "https://x.org/v/old/v/NEW9"
                                             << "NEW9";
        QTest::newRow("bare code") << "  K7P2QX  "
                                   << "K7P2QX";
        QTest::newRow("pasted with spaces and a slash") << "\n https://x.org/v/K7P2QX/   \t"
                                                        << "K7P2QX";
        QTest::newRow("code, slash, spaces") << "K7P2QX/   "
                                             << "K7P2QX";
        // Removing the slash uncovers a blank, so trimming is needed after that step too.
        QTest::newRow("blank before the slash") << "abc /"
                                                << "abc";
        QTest::newRow("link, blank, slash") << "https://x.org/v/K7P2QX /?a=1"
                                            << "K7P2QX";
        // Just one slash is dropped; the other counts as part of the code.
        QTest::newRow("two slashes keep one") << "K7P2QX//"
                                              << "K7P2QX/";
        QTest::newRow("spaces inside stay") << "ab cd"
                                            << "ab cd";
        QTest::newRow("space before the query") << "https://x.org/v/K7 ?a=1"
                                                << "K7";
        // The cut falls at the first character, so nothing is left; the value inside the query is
        // not used.
        QTest::newRow("begins with ?") << "?code=K7"
                                       << "";
        QTest::newRow("begins with #") << "#K7"
                                       << "";
        // The closing slash belongs to the marker. Dropping it before the search would lose the
        // marker and return the link itself.
        QTest::newRow("only /v/") << "https://x.org/v/"
                                  << "";
        QTest::newRow("empty") << "   "
                               << "";
    }
    void tokens() {
        QFETCH(QString, pasted);
        QFETCH(QString, token);
        QCOMPARE(extractValidationToken(pasted), token);
    }
};

PELARVINDE_TEST(ValidationTokenTest)
#include "tst_validationtoken.moc"
