#pragma once

#include "api/records/namedentity.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// One extra person of a dive's party (second buddy, divemaster or instructor): either an
// existing buddy card or a new person, created on the service when the dive is saved.
// The editor owns its three slots for its whole life.
class PartySlot : public QObject {
    Q_OBJECT
public:
    PartySlot(QString role, QString label, QString newLabel, QObject *parent = nullptr);

    // The editor's three slots, in their order: second buddy, divemaster, instructor.
    static QList<PartySlot *> editorSlots(QObject *parent);

    // Words the label and the create row of an editor slot in the bound language.
    void relabel();

    // Forgets everything about a new person except the typed name.
    void clearExtras();

    // The buddy id the slot stands for: the chosen one, else a person created now from
    // the typed details (queued in the outbox when the service cannot be reached). The
    // new id is kept, so a second save does not create the same person again. None for
    // a slot without a name; a refusal of the service passes on as ApiException. `api`
    // lives for the whole run, so it is taken by reference.
    [[nodiscard]] QCoro::Task<std::optional<QString>> ensureCreated(HttpPelarvindeApi &api,
                                                                    QString accessToken);

    QString role; // "buddy", "divemaster" or "instructor"
    QString label;
    QString newLabel;
    std::optional<QString> buddyId;
    bool showExtras = false;
    bool syncingName = false; // the editor is writing nameField itself
    QString nameField;
    QString displayNameField;
    QString emailField;
    QString cityField;
    QString countryField;
    QString certificationField;
    QString certNumberField;
    QString agencyField;
    std::optional<QString> countryCode;
    QList<NamedEntity> hits;
    QList<NamedEntity> countryChoices;
    std::optional<QByteArray> photoBytes;
    QString photoName = QStringLiteral("avatar.jpg");
    QString photoMime = QStringLiteral("image/jpeg");
};
