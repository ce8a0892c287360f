/*
 * Feeds random and mutated text to the parsers for coordinates, numbers, instants, JSON and dive
 * dumps, and checks properties rather than fixed results. Each test builds an Inputs from the
 * environment, lists seeds and an alphabet, and hands run() a lambda that makes one text, parses
 * it and returns an empty string or a description of the problem. Refusing a text is normally
 * fine; what counts is that an accepted value is in range, finite or reads back unchanged. The
 * sequence depends on the seed and on the order of draws, so adding or moving a call to below()
 * changes the texts that follow.
 */
#include "data/coordinates.h"
#include "data/instant.h"
#include "data/jsonparse.h"
#include "jsonlibraryread.h"
#include "data/libdcdump.h"
#include "data/numberformat.h"
#include "localescope.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Random inputs for the parsers of outside text: seeds that parse, mutated, and noise from
// the characters they care about. PELARVINDE_FUZZ_SEED and PELARVINDE_FUZZ_ROUNDS replay or
// lengthen a run; each parser stops after its rounds or two seconds, whichever comes first.
class Inputs {
public:
    Inputs() {
        bool ok = false;
        const quint32 seed = qEnvironmentVariable("PELARVINDE_FUZZ_SEED").toUInt(&ok);
        m_seed = ok ? seed : 20261215;
        // Unset or unreadable text leaves ok false, and zero or a negative count is refused too,
        // so a mistaken setting cannot turn the tests into empty loops.
        const int rounds = qEnvironmentVariableIntValue("PELARVINDE_FUZZ_ROUNDS", &ok);
        m_rounds = ok && rounds > 0 ? rounds : 20'000;
        m_random.seed(m_seed);
    }
    quint32 seed() const { return m_seed; }
    int rounds() const { return m_rounds; }
    // Gives 0 to n - 1. The bound must be positive, since a negative one would turn into a huge
    // unsigned number.
    int below(int n) { return int(m_random.bounded(quint32(n))); }

    // One text in four starts empty and is built from noise alone; the others start from a seed.
    // One to six edits follow, each inserting a run of one to eight characters, removing up to
    // three or replacing one.
    QString text(const QStringList &seeds, const QString &alphabet) {
        QString s = below(4) == 0 ? QString() : seeds.at(below(int(seeds.size())));
        const int edits = 1 + below(6);
        for (int i = 0; i < edits; ++i) {
            const QChar c = alphabet.at(below(int(alphabet.size())));
            // The position may equal the length, so that insertion can append: a text of three
            // characters gives 0 to 3. Removal and replacement therefore check the position first.
            const int at = s.isEmpty() ? 0 : below(int(s.size()) + 1);
            switch (below(3)) {
            case 0:
                s.insert(at, QString(below(8) + 1, c));
                break;
            case 1:
                if (at < s.size()) s.remove(at, 1 + below(3));
                break;
            default:
                if (at < s.size()) s[at] = c;
                break;
            }
        }
        return s;
    }

    // Unlike text(), this starts from a seed each time and only inserts or overwrites, so the
    // result is never shorter than its seed.
    QByteArray bytes(const QByteArrayList &seeds, const QByteArray &alphabet) {
        QByteArray s = seeds.at(below(int(seeds.size())));
        const int edits = 1 + below(8);
        for (int i = 0; i < edits; ++i) {
            const char c = alphabet.at(below(int(alphabet.size())));
            const int at = below(int(s.size()) + 1);
            if (below(2) == 0)
                s.insert(at, QByteArray(below(4) + 1, c));
            else if (at < s.size())
                s[at] = c;
        }
        return s;
    }

private:
    QRandomGenerator m_random;
    quint32 m_seed = 0;
    int m_rounds = 0;
};

// Runs `round` until the rounds or the time are used up; the first failure it reports
// names the seed, so the run can be replayed.
template <typename Round> QString run(Inputs &inputs, Round round) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < inputs.rounds() && clock.elapsed() < 2'000; ++i) {
        // The problem is filled into the message last, because it may contain fuzzed text with a
        // percent sign and digit that a later arg() would replace.
        const QString problem = round();
        if (!problem.isEmpty())
            return QStringLiteral("seed %1, round %2: %3").arg(inputs.seed()).arg(i).arg(problem);
    }
    return {};
}

} // namespace

class ParserFuzzTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coordinates() {
        Inputs inputs;
        const QStringList seeds{"52° 22.5', 4° 53.1'",
                                "S 33° 51.167' E 151° 12.5'",
                                "33.85S 151.2E",
                                "-33.8568, 151.2153",
                                "https://maps.example/@52.37,4.89,15z",
                                "?q=52.1,-4.2",
                                "52°22'30\"N 4°53'06\"E",
                                "\u221212,5"};
        const QString alphabet =
            QStringLiteral("0123456789.,;:-+ °'\"NSEWnsew@?q=z\u2212\u2032\u2033\u00A0x9e");
        // Besides the two checked parsers, each text goes through the field reader and formatter.
        // Their results are dropped, since the point is only that they return on odd input.
        const QString problem = run(inputs, [&]() -> QString {
            const QString text = inputs.text(seeds, alphabet);
            if (const auto pair = parseLatLonPair(text)) {
                // The range test is written as a negation so that NaN fails it too: comparisons
                // with NaN are false, while a plain test for values above 90 would let it through.
                if (!(std::abs(pair->latitude) <= 90 && std::abs(pair->longitude) <= 180))
                    return text + QStringLiteral(" gives a position off the globe");
            }
            if (const auto n = parseCoordNumber(text); n && !std::isfinite(*n))
                return text + QStringLiteral(" gives no finite number");
            (void)readCoordInput(text, text.left(5), text.right(5));
            (void)formatCoordField(text, inputs.below(2) == 0);
            return {};
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void numbers() {
        Inputs inputs;
        const QStringList locales{"en_US", "nl_NL", "de_CH", "fr_FR", "ar_EG", "fa_IR", "bn_BD", "en_IN"};
        const QStringList seeds{
            "1,234.5", "1.234,5",   "1\u2019234.5", "\u0661\u066C\u0662\u0663\u066B\u0665",
            "-0.0",    "12,34,567", "1e5",          "\u2212 3"};
        const QString alphabet =
            QStringLiteral("0123456789.,'- +e\u2019\u066B\u066C\u0661\u06F5\u2212\u00A0\u202F");
        for (const QString &name : locales) {
            // One Inputs serves all the locales, so each continues the random sequence where the
            // one before stopped, while the round count starts again at zero.
            LocaleScope scope(name);
            const QString problem = run(inputs, [&]() -> QString {
                const QString text = inputs.text(seeds, alphabet);
                // Extra digits inserted into a seed such as "1e5" can push the exponent beyond a
                // double's range; such a text may be refused but must not come back as infinity.
                if (const auto n = parseLocaleNumber(text); n && !std::isfinite(*n))
                    return name + QLatin1Char(' ') + text + QStringLiteral(" gives no finite number");
                return {};
            });
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    void instants() {
        Inputs inputs;
        // The first long year is the largest count of microseconds since 1970 that fits a signed
        // 64-bit integer, and the next seed lies a fraction of a second below the smallest. Small
        // edits thus land on both sides of the limits.
        const QStringList seeds{"2024-01-05T10:30:00Z",
                                "+294247-01-10T04:00:54.775807Z",
                                "-290308-12-21T19:59:05Z",
                                "2024-01-05T10:30:00.123456+05:30",
                                "2024-01-05",
                                "1969-12-31T23:59:59.999999Z"};
        const QString alphabet = QStringLiteral("0123456789-+:.TZtz 9");
        const QString problem = run(inputs, [&]() -> QString {
            const QString text = inputs.text(seeds, alphabet);
            // The same text also goes to the overload taking a string_view, whose result is
            // dropped. The temporary string behind that view lives until the end of its statement,
            // long enough for the call.
            const auto parsed = Instant::parseIso(text);
            (void)Instant::parseIso(std::string_view(text.toStdString()));
            // A moment read with its zone is the same moment when its UTC form is read back.
            if (parsed && text.size() > 10 && (text.endsWith(u'Z') || text.endsWith(u'z'))) {
                // Moments are compared by their microseconds, since the spelling may differ, for
                // example through a lower-case z. Date-only texts are left out by the length
                // check, as "2024-01-05" has exactly ten characters.
                const auto again = Instant::parseIso(parsed->toIsoUtc());
                if (!again || again->micros() != parsed->micros())
                    return text + QStringLiteral(" does not read back as ") + parsed->toIsoUtc();
            }
            return {};
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Mutated and deeply nested texts: a value comes out whole or not at all, what comes
    // out writes and reads back to itself, and nesting past the cap is refused.
    void jsonTexts() {
        Inputs inputs;
        // Plain literals: the meta-object compiler misreads these inside raw ones.
        const QByteArrayList seeds{"{\"items\":[{\"id\":\"a\",\"n\":3,\"x\":3.0,\"t\":null}],\"total\":1}",
                                   "[[[{\"k\":[true,false,\"\\u00e9\\ud83d\\ude00\"]}]]]", "\"plain\"",
                                   "-1.5e-7"};
        const QByteArray alphabet = "{}[]\":,0123456789.-eE tfnul\\u ";
        const QString problem = run(inputs, [&]() -> QString {
            QByteArray bytes = inputs.bytes(seeds, alphabet);
            const bool wayTooDeep = inputs.below(16) == 0;
            if (wayTooDeep) {
                // The depth is at least one past the cap and may exceed it by up to 100,000,
                // enough to expose a reader that recurses before it checks.
                const int depth = kJsonMaxDepth + 1 + inputs.below(100'000);
                // The brackets balance, so the text is well-formed and its depth is the only
                // ground for refusing it.
                bytes = QByteArray(depth, '[') + QByteArray(depth, ']');
            } else if (inputs.below(8) == 0) {
                // Up to 200 balanced pairs go in at a random place, which may be inside a string,
                // so either outcome is acceptable here.
                const int depth = 1 + inputs.below(200);
                const int at = inputs.below(int(bytes.size()) + 1);
                bytes.insert(at, QByteArray(depth, '[') + QByteArray(depth, ']'));
            }
            Json value;
            const bool parsed = parseJsonText(bytes, value);
            if (wayTooDeep && parsed) return QStringLiteral("nesting past the cap was read");
            // The value starts as null and must still be null after a refusal, so a caller never
            // sees a half-read document.
            if (!parsed) return value.is_null() ? QString() : QStringLiteral("a refused text left a value");
            Json again;
            std::string written;
            try {
                // The library's dump() throws on strings that are not valid UTF-8, so a throw here
                // means the reader let bad bytes into a value.
                written = value.dump();
            } catch (const std::exception &e) {
                return QString::fromUtf8(bytes.left(80)) +
                       QStringLiteral(" gives a value that cannot be written: ") +
                       QString::fromUtf8(e.what());
            }
            // The first dump serves as the reference: reading it and writing again must give the
            // same bytes. The original text would not do, as spacing and number forms may change.
            if (!parseJsonText(std::string_view(written), again) || again.dump() != written)
                return QString::fromUtf8(bytes.left(80)) + QStringLiteral(" does not read back");
            return {};
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Mutated texts full of what the reader treats apart (escapes, surrogates, UTF-8 lead
    // and continuation bytes, number parts): it reads each as the library does.
    void jsonTextsReadAsTheLibraryReadsThem() {
        Inputs inputs;
        // The seeds sit on edges: the largest unsigned 64-bit integer, one below the smallest
        // signed one, a double near its maximum, surrogate pairs and a leading byte order mark.
        const QByteArrayList seeds{"{\"a\":[1,-2.5e-3,18446744073709551615,-0,\"\\u00e9\\ud83d\\ude00\"],\"b\":{}}",
                                   "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",true,null,false]",
                                   "\"\\b\\f\\n\\r\\t\\/\\\\\\\"\"", "-9223372036854775809",
                                   "\xEF\xBB\xBF{\"k\":0.1}", "1.7976931348623157e308"};
        // The zero byte is added by length and character, because a QByteArray built from a plain
        // literal stops at the first zero.
        const QByteArray alphabet = QByteArray("{}[]\":,0123456789.-+eE tfnul\\uDdA\x01\x7f") +
                                    QByteArray("\x80\xBF\xC2\xC3\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF") + QByteArray(1, '\0');
        const QString problem = run(inputs, [&]() -> QString {
            const QByteArray bytes = inputs.bytes(seeds, alphabet);
            // Past the cap the reader refuses by its own rule, so a comparison would say nothing.
            // The count includes brackets inside strings and those already closed, so it can only
            // overestimate the depth.
            if (bytes.count('[') + bytes.count('{') > kJsonMaxDepth) return {};
            const QString differs = testing::readsAsTheLibrary(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            // Percent encoding keeps control characters and broken UTF-8 readable in the message
            // and lets the exact bytes be recovered.
            return differs.isEmpty() ? QString() : QString::fromLatin1(bytes.toPercentEncoding()) + QStringLiteral(": ") + differs;
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void dumps() {
        Inputs inputs;
        // The adjacent raw literals join into one document, so the list holds two seeds. The
        // second puts a time near the signed 64-bit limit and a depth near the largest double.
        const QByteArrayList seeds{
            R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[{"time_s":0,"depth_m":1.5,"pressure_bar":200}],)"
            R"("events":[{"time_s":9,"type":"gaschange"}],"stop_time_s":60,"cylinders":[{"start_bar":200}]}]})",
            R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[{"time_s":9.2e18,"depth_m":1e308}]}]})"};
        const QByteArray alphabet = R"({}[]":,0123456789.-e tfnul"time_s)";
        const QString problem = run(inputs, [&]() -> QString {
            QByteArray bytes = inputs.bytes(seeds, alphabet);
            // Nesting a few hundred deep, well below where any reader stops.
            if (inputs.below(8) == 0) {
                const int depth = 1 + inputs.below(300);
                const int at = inputs.below(int(bytes.size()) + 1);
                bytes.insert(at, QByteArray(depth, '[') + QByteArray(depth, ']'));
            }
            // A refused dump passes; an accepted one must have only finite depths, even when edits
            // enlarge an exponent such as that of 1e308.
            if (const auto dump = readLibdcDump(bytes)) {
                for (const auto &dive : dump->dives)
                    for (const auto &sample : dive.samples)
                        if (!std::isfinite(sample.depthM)) return QStringLiteral("a depth that is no number");
            }
            return {};
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

PELARVINDE_TEST(ParserFuzzTest)
#include "tst_parserfuzz.moc"
