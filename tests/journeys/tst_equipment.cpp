// A diver opens the equipment page from the more sheet and, by keyboard, adds a cylinder
// with its details and a service interval, finds its tile with the summary, reopens it to
// log a service, groups it into a kit set, and deletes the set after saying yes; the
// service holds what the screens showed.
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

using journeys::Journey;

// The first slot builds up equipment through the window and compares it with the service after the
// saves; the second prepares a photo and an item at the service and joins them in the window. Each
// starts its own service and account, so their counts of items and sets begin at zero.
class EquipmentJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The steps form a chain: the cylinder made first is the item that is later serviced and then
    // put into the kit set. A failed check returns from the slot, so nothing after it runs on a
    // missing item.
    void gearFromTheMoreSheet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("gear.diver@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-equipment")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-equipment")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-page")), j.why());
        // The add button is pressed soon after, so it is the button, not the page, that is waited
        // for here.
        QVERIFY2(j.waitSteady(QStringLiteral("personal-equipment-add")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("equipment")), j.why());
        j.shoot(QStringLiteral("equipment-empty"));

        // A new cylinder, typed field by field.
        QVERIFY2(j.press(QStringLiteral("personal-equipment-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-equipment-name")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-equipment-name"), QStringLiteral("Twin 12")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-equipment-category")), j.why());
        // One step down from the empty entry must choose the cylinder. The cylinder's size field
        // appearing next is the proof that the choice was taken, and the fields typed below depend
        // on it.
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("personal-equipment-cyl-size")), j.why());
        // The service interval's fields hint at a value and keep their label on the frame.
        const struct {
            const char *field, *hint, *label;
        } intervalHints[] = {{"equipment-service-months", "12", "gearServiceEveryMonths"},
                             {"equipment-service-dives", "100", "gearServiceEveryDives"}};
        for (const auto &[field, hint, label] : intervalHints) {
            // The 12 and the 100 are hints in fields that are still empty, so they must be found
            // in the placeholder and not be taken for entered values.
            QCOMPARE(j.find(QLatin1String(field))->property("placeholderText").toString(), QLatin1String(hint));
            // The label is compared through its copy key, while the field is empty; it must be
            // readable beside the hint, not replaced by it.
            QCOMPARE(j.shownText(QLatin1String(field) + QStringLiteral("-floating-label")), l10n::t(label));
        }
        // The cylinder's drop-downs say what they choose; only the category's empty entry
        // reads "no category", the material's is a dash.
        const struct {
            // A null in the last column stands for an entry with nothing chosen, which is expected
            // to read as a dash; otherwise it is the copy key of the chosen entry.
            const char *choice, *label, *shown;
        } choices[] = {{"personal-equipment-category", "equipCategory", "equipCatCylinder"},
                       {"personal-equipment-cyl-material", "equipMaterial", nullptr}};
        for (const auto &[choice, label, shown] : choices) {
            QCOMPARE(j.shownText(QLatin1String(choice) + QStringLiteral("-label")), l10n::t(label));
            QCOMPARE(j.find(QLatin1String(choice))->property("displayText").toString(),
                     shown ? l10n::t(shown) : QStringLiteral("—"));
        }
        QVERIFY2(j.type(QStringLiteral("personal-equipment-cyl-size"), QStringLiteral("12")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-equipment-cyl-work"), QStringLiteral("232")), j.why());
        // Oxygen is typed in percent but stored as a fraction: the 32 here is compared as 0.32 at
        // the service, and the tile shows it as 32 % again.
        QVERIFY2(j.type(QStringLiteral("personal-equipment-cyl-o2"), QStringLiteral("32")), j.why());
        // This purchase date is the bound for the service log below, where the day before it,
        // 2023-04-01, must be refused.
        QVERIFY2(j.type(QStringLiteral("personal-equipment-purchased-input"), QStringLiteral("2023-04-02")), j.why());
        // Tab leaves the field; the date written out beside it is then waited for, which shows
        // that the typed text was understood as a date.
        j.key(Qt::Key_Tab);
        QVERIFY2(j.waitFor([&] {
                     return !j.text(QStringLiteral("personal-equipment-purchased-value")).isEmpty() &&
                            j.text(QStringLiteral("personal-equipment-purchased-value")).contains(QStringLiteral("2023"));
                 }),
                 qPrintable(j.text(QStringLiteral("personal-equipment-purchased-value"))));
        // The last service is picked from the calendar by keyboard: a day back from today.
        QVERIFY2(j.press(QStringLiteral("personal-equipment-serviced-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-equipment-serviced-picker-days")), j.why());
        j.shoot(QStringLiteral("equipment-date-picker"));
        j.key(Qt::Key_Left);
        j.key(Qt::Key_Return);
        const QDate yesterday = QDate::currentDate().addDays(-1);
        // The picked day must arrive in the input in ISO form, the same form in which a date can
        // be typed there.
        QVERIFY2(j.waitFor([&] {
                     return j.text(QStringLiteral("personal-equipment-serviced-input")) == yesterday.toString(Qt::ISODate);
                 }),
                 qPrintable(j.text(QStringLiteral("personal-equipment-serviced-input"))));
        QVERIFY2(j.type(QStringLiteral("equipment-service-months"), QStringLiteral("12")), j.why());
        j.shoot(QStringLiteral("equipment-editor-new"));
        QVERIFY2(j.press(QStringLiteral("personal-equipment-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-editor")), j.why());

        // Every call fetches the list anew, so this can be polled here and asked again later
        // without going stale.
        const auto items = [&] { return testing::await(j.api().listEquipment(token)); };
        QVERIFY2(j.waitFor([&] { return items().size() == 1; }), "the item was not created");
        // This copy supplies the id for the tile, the service log and the kit set; its values are
        // those of the first save and do not follow later changes.
        const EquipmentItem stored = items().first();
        QCOMPARE(stored.name, QStringLiteral("Twin 12"));
        QCOMPARE(stored.cylO2, std::optional<double>(0.32));
        // The interval in months is the 12 typed, not the hint, which happens to show the same
        // number.
        QCOMPARE(stored.serviceEveryMonths, std::optional<qint64>(12));
        QVERIFY(stored.servicedOn);
        const QString tile = QStringLiteral("personal-equipment-") + stored.id;
        QVERIFY2(j.waitShown(tile), j.why());
        // The summary is put together from the size, the working pressure and the oxygen share,
        // with the units added to the bare numbers typed.
        QVERIFY2(j.waitFor([&] { return j.shownText(tile).contains(QStringLiteral("12 L · 232 bar · 32 % O₂")); }),
                 qPrintable(j.shownText(tile)));
        j.shoot(QStringLiteral("equipment-one-item"));

        // Reopened, the item logs a service; a day before the purchase is refused.
        QVERIFY2(j.press(tile), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-service-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-service-log-empty")), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-service-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-service-date-input")), j.why());
        // One day before the purchase, the closest date that has to be refused. The field comes
        // with a date of its own, so it is retyped.
        QVERIFY2(j.retype(QStringLiteral("equipment-service-date-input"), QStringLiteral("2023-04-01")), j.why());
        QVERIFY2(j.type(QStringLiteral("equipment-service-what"), QStringLiteral("Hydro test")), j.why());
        // The price is typed with a decimal comma. It must be stored as 12.5 and shown as "EUR
        // 12.50".
        QVERIFY2(j.type(QStringLiteral("equipment-service-price"), QStringLiteral("12,5")), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-service-save")), j.why());
        // The refusal appears in the place where the date is otherwise written out, so the wait is
        // for that text to become the message.
        QVERIFY2(j.waitFor([&] {
                     return j.text(QStringLiteral("equipment-service-date-value")) == l10n::t("gearServiceBeforePurchase");
                 }),
                 qPrintable(j.text(QStringLiteral("equipment-service-date-value"))));
        // The dialog has to stay open after the refusal. Only the date is corrected below, so the
        // description and the price must have survived the first attempt.
        QVERIFY(j.isShown(QStringLiteral("equipment-service-save")));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY2(j.retype(QStringLiteral("equipment-service-date-input"), today), j.why());
        j.shoot(QStringLiteral("equipment-service-dialog"));
        QVERIFY2(j.press(QStringLiteral("equipment-service-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-service-save")), j.why());
        const auto log = [&] { return testing::await(j.api().listServiceLog(token, stored.id)); };
        // Exactly one entry also shows that the refused attempt left nothing in the log.
        QVERIFY2(j.waitFor([&] { return log().size() == 1; }), "the log entry was not written");
        QCOMPARE(log().first().price, std::optional<double>(12.5));
        const QString row = QStringLiteral("equipment-service-row-") + log().first().id;
        QVERIFY2(j.waitShown(row), j.why());
        QVERIFY2(j.shownText(row).contains(QStringLiteral("EUR 12.50")), qPrintable(j.shownText(row)));
        // The last service follows the newest entry.
        QVERIFY2(j.waitFor([&] {
                     return j.find(QStringLiteral("personal-equipment-serviced-input"))->property("text").toString() == today;
                 }),
                 j.why());
        j.shoot(QStringLiteral("equipment-editor-item"));
        QVERIFY2(j.press(QStringLiteral("personal-equipment-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-editor")), j.why());
        QVERIFY2(j.waitFor([&] { return items().first().servicedOn.has_value(); }), "the last service was not saved");

        // A kit set with the cylinder, then deleted after the question.
        QVERIFY2(j.press(QStringLiteral("equipment-set-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-set-name")), j.why());
        // A QPointer turns null when its item is destroyed. Together with the comparison further
        // down, it tells a box that stayed from one that was removed and made again under the same
        // key, which a plain pointer could not do reliably.
        const QPointer<QQuickItem> itemBox = j.find(QStringLiteral("equipment-set-item-") + stored.id);
        QVERIFY(itemBox);
        QVERIFY2(j.type(QStringLiteral("equipment-set-name"), QStringLiteral("Cold water")), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-set-item-") + stored.id), j.why());
        // Typing the name and ticking a box leave the boxes as they were.
        QVERIFY2(itemBox && j.find(QStringLiteral("equipment-set-item-") + stored.id) == itemBox.data(),
                 "the item boxes were made again");
        // The box kept since before the typing is asked, so the tick has to be on that very item.
        QVERIFY(itemBox->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("equipment-set-default")), j.why());
        j.shoot(QStringLiteral("equipment-set-editor"));
        QVERIFY2(j.press(QStringLiteral("equipment-set-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-set-editor")), j.why());
        const auto sets = [&] { return testing::await(j.api().listEquipmentSets(token)); };
        QVERIFY2(j.waitFor([&] { return sets().size() == 1; }), "the kit set was not created");
        const EquipmentKitSet set = sets().first();
        // The whole list is compared: the set holds the cylinder, once, and nothing else.
        QCOMPARE(set.equipmentIds, QStringList{stored.id});
        QVERIFY(set.isDefault);
        const QString setRow = QStringLiteral("equipment-set-") + set.id;
        QVERIFY2(j.waitShown(setRow), j.why());
        // The set stores ids, but its row must name the item for the diver to recognise it.
        QVERIFY2(j.shownText(setRow).contains(QStringLiteral("Twin 12")), qPrintable(j.shownText(setRow)));
        j.shoot(QStringLiteral("equipment-with-set"));

        QVERIFY2(j.press(QStringLiteral("equipment-set-delete-") + set.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-delete-cancel")), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-delete-cancel")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-delete-cancel")), j.why());
        // Cancelling must leave the set at the service. Only the second round, with the confirming
        // button, may remove it.
        QCOMPARE(sets().size(), 1);
        QVERIFY2(j.press(QStringLiteral("equipment-set-delete-") + set.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-delete-confirm")), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-delete-confirm")), j.why());
        QVERIFY2(j.waitGone(setRow), j.why());
        // Read once after the row has gone, so the service has to be finished with the deletion by
        // then.
        QVERIFY(sets().isEmpty());
    }

    // A photo of the logbook's library joins an item from its editor; offered again it shows
    // ticked, its tile opens the viewer, and after the save the service holds it on the item.
    void aLibraryPhotoJoinsAnItem() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("gear.library@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        // The picture is encoded in memory: the buffer writes into the byte array without owning
        // it, so the array is declared first and outlives it.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG"));
        const LogbookMedia photo = testing::await(
            j.api().uploadLibraryMedia(token, jpeg, QStringLiteral("image/jpeg"), QStringLiteral("regulator.jpg")));
        EquipmentFields fields;
        // Nothing but the name is set, so any media found on the item at the end came through the
        // window.
        fields.name = QStringLiteral("Regulator");
        const EquipmentItem item = testing::await(j.api().createEquipment(token, fields));
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.press(QStringLiteral("more-equipment")), j.why());
        const QString tile = QStringLiteral("personal-equipment-") + item.id;
        QVERIFY2(j.waitShown(tile), j.why());
        QVERIFY2(j.press(tile), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-equipment-library")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-equipment-library")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-library-") + photo.id), j.why());
        // Pressing the row ticks the photo; it is the add button that hands it to the item and
        // closes the sheet.
        QVERIFY2(j.press(QStringLiteral("equipment-library-") + photo.id), j.why());
        j.shoot(QStringLiteral("equipment-library-sheet"));
        QVERIFY2(j.press(QStringLiteral("equipment-library-add")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("library-media")), j.why());
        // The photo keeps its library id on the item, so the tile's key can be built from the id
        // given at the upload.
        const QString media = QStringLiteral("equipment-media-") + photo.id;
        QVERIFY2(j.waitShown(media), j.why());
        // Offered again, the photo the item now holds shows ticked and cannot be taken off there.
        QVERIFY2(j.press(QStringLiteral("personal-equipment-library")), j.why());
        const QString row = QStringLiteral("equipment-library-") + photo.id;
        QVERIFY2(j.waitShown(row), j.why());
        QVERIFY(j.find(row)->property("checked").toBool());
        QVERIFY(!j.find(row)->isEnabled());
        // The sheet takes 0.7 of the window's height, and Add stays offered with nothing new ticked.
        QCOMPARE(qRound(j.find(QStringLiteral("library-media"))->height()), qRound(0.7 * j.window()->height()));
        QVERIFY(j.find(QStringLiteral("equipment-library-add"))->isEnabled());
        j.shoot(QStringLiteral("equipment-library-held"));
        // What the item holds can still be looked at from its row.
        QVERIFY2(j.press(QStringLiteral("equipment-library-thumb-") + photo.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-photo-viewer")), j.why());
        // Escape closes one layer at a time: the first must end the viewer and leave the sheet
        // with its row, the second closes the sheet.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-photo-viewer")), j.why());
        QVERIFY2(j.waitShown(row), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("library-media")), j.why());
        // Added with nothing ticked, the sheet closes and the item holds what it held.
        QVERIFY2(j.press(QStringLiteral("personal-equipment-library")), j.why());
        QVERIFY2(j.waitShown(row), j.why());
        QVERIFY2(j.press(QStringLiteral("equipment-library-add")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("library-media")), j.why());
        // The tile must still be there after an empty add, which shows that adding does not
        // replace what the item holds with the new ticks.
        QVERIFY2(j.waitShown(media), j.why());
        QVERIFY2(j.press(media + QStringLiteral("-open")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-photo-viewer")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-photo-viewer")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-equipment-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("equipment-editor")), j.why());
        // Collects the media ids over the account's items. There is a single item, so the result
        // must be exactly the one photo: a second copy from opening the sheet again would show up
        // as a longer list.
        const auto stored = [&] {
            QStringList ids;
            for (const EquipmentItem &held : testing::await(j.api().listEquipment(token)))
                for (const EquipmentMedia &m : held.media) ids << m.id;
            return ids;
        };
        // The editor has closed by now, and the service is polled until the saved photo appears;
        // on failure the message lists the ids found instead.
        QVERIFY2(j.waitFor([&] { return stored() == QStringList{photo.id}; }), qPrintable(stored().join(',')));
    }
};

PELARVINDE_TEST(EquipmentJourney)
#include "tst_equipment.moc"
