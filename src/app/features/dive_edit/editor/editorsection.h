#pragma once

#include "api/json/json.h"
#include "api/records/namedentity.h"
#include "api/records/diveschool.h"
#include "api/records/taxonhit.h"
#include "features/dive_edit/editor/filedialogguard.h"
#include "root/screenstate.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

struct DiveDraft;
struct DivePreview;
class HttpPelarvindeApi;
class OfflineEngine;
class AppNavigator;
class SnackBars;
#include "api/records/session.h"
namespace platform {
class Clock;
}

// What the dive editor hands every section: the services it was opened with.
// A new person as a contact card gives it: empty where the card has nothing.
struct ContactCardPerson {
    QString name;
    QString email;
    QString city;
    QString country;
    QString certification;
};

// What the site-info button next to the place field opens: the site's editor (an own site
// the diver may change) or its page.
struct SiteInfoTarget {
    QString siteId;
    QString title;
    bool editor = false;
    QString layer; // the page's: "other" for a buddy's site, else "external"
    std::optional<double> latitude;
    std::optional<double> longitude;
};
// What came back: whether the editor saved; a copy made on the page and whether the
// diver's dives moved to it.
struct SiteInfoOutcome {
    bool saved = false;
    std::optional<NamedEntity> copy;
    bool moved = false;
};

struct DiveEditorServices {
    HttpPelarvindeApi *api = nullptr;
    OfflineEngine *engine = nullptr;
    const platform::Clock *clock = nullptr;
    std::function<Session()> session;
    AppNavigator *navigator = nullptr; // null in tests that answer dialogs themselves
    SnackBars *snackBars = nullptr;
    // Reads a contact card for a new buddy: none when cancelled or unreadable (the reader
    // says why). Unset where the editor offers no contact cards.
    std::function<QCoro::Task<std::optional<ContactCardPerson>>()> readContactCard;
    // The equipment page, opened on a new item ("item") or kit set ("set"), or on the list
    // (""); installed by the shell, empty where there is none.
    std::function<QCoro::Task<>(QString openNew)> openEquipment;
    // The join-code sheet for a person asked to sign who has no account yet; installed by
    // the shell, empty where there is none.
    std::function<QCoro::Task<>(QString diveId, QString buddyId, QString role)> showJoinCode;
    // The site's editor or page; installed by the shell, empty where there is none.
    std::function<QCoro::Task<SiteInfoOutcome>(SiteInfoTarget)> openSiteInfo;
    // The operator editor on one of the diver's operators; whether it saved. Installed by
    // the shell, empty where there is none.
    std::function<QCoro::Task<bool>(DiveSchool)> openOperatorEditor;
    // The story card of a stored dive; installed by the shell, empty where there is none.
    std::function<QCoro::Task<>(QString diveId)> openStoryCard;
    // The buddies sheet; completes when it closed. Installed by the shell, empty where
    // there is none.
    std::function<QCoro::Task<>()> openBuddies;
    // A species' card; installed by the shell, empty where there is none.
    std::function<void(TaxonHit)> openTaxon;
};

// The editor-wide facts a section's rules depend on, as they are at the moment of a call.
struct DiveEditorContext {
    bool imperial = false;   // entry units in effect (the editor's choice, else the settings)
    bool fahrenheit = false; // temperature entry in °F
    QString logLevel = QStringLiteral("basic");
    bool isNew = true;   // the page has no stored dive id (stays so after a first save)
    bool stored = false; // a stored dive id or a dive created by an earlier save
    bool readOnly = false;
    bool offline = false;
    std::optional<QString> diveId; // the stored or created dive
    // Loads only: snapshot keys the diver edited before this copy arrived; a section leaves
    // those fields as they are, so the copy goes under the diver's edits.
    QStringList editedKeys;
    // Filled during a save only.
    bool keepOpen = false;              // the save leaves the editor open and asks nothing after it
    bool storedBeforeSave = false;      // the dive existed before this save
    std::optional<QString> savedSiteId; // the site of the written dive (the service's answer)
    QStringList buddyIds;               // the buddies the written dive names, main buddy first
    qint64 displayNumber = 1;           // the dive number the editor shows
};

// One section of the dive editor. The editor owns its sections for its whole life and
// calls them in a fixed order; each section owns its fields, its rules and its requests.
// Loads call applyStored inside the editor's hydration scope, so nothing it writes counts
// as an edit.
class DiveEditorSection : public ScreenState {
    Q_OBJECT
public:
    explicit DiveEditorSection(QObject *parent = nullptr)
        : ScreenState(parent) {}
    ~DiveEditorSection() override = default;

    // Fills the section from a stored dive's detail (the service's JSON of GET /dives/{id}).
    virtual void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) = 0;
    // Adds this section's keys of the editor's edit snapshot.
    virtual void addSnapshot(QMap<QString, QString> &snapshot) const = 0;
    // Writes this section's values into the draft the save sends; ids of records created
    // by prepareWrite are already known here.
    virtual void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const = 0;

    // Copy keys of required fields this section misses (for "fillMin"), in display order.
    virtual void addMissingFields(QStringList &missing, const DiveEditorContext &context) const {
        Q_UNUSED(missing);
        Q_UNUSED(context);
    }
    // A refusal of the save that is not a missing field (a pressure that is no number, an
    // invalid e-mail address): the text to show, and the field marked; none when fine.
    virtual std::optional<QString> refusal(const DiveEditorContext &context) const {
        Q_UNUSED(context);
        return std::nullopt;
    }
    // The entry units changed: the section rewrites its texts in the new units.
    virtual void unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }
    // Loads the section's choice lists (sites, trips, buddies …) once the dive is in; a
    // failure leaves them empty.
    [[nodiscard]] virtual QCoro::Task<> loadLists(DiveEditorContext context);
    // The log level changed (by the diver or the account's default).
    virtual void levelChanged(const DiveEditorContext &context) { Q_UNUSED(context); }
    // The section names someone who dived along (a chosen or typed buddy or party member);
    // a new dive without anyone asks who dived along before it is saved.
    virtual bool namesCompanion() const { return false; }
    // The diver copies the previous dive's values (from the preview) into a new dive.
    virtual void copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) {
        Q_UNUSED(preview);
        Q_UNUSED(context);
    }
    // Creates on the service what the diver only typed (a site, trip, person …) before the
    // dive is written; a failure throws and stops the save. Every id created is kept, so a
    // second save in the same editor creates nothing twice.
    [[nodiscard]] virtual QCoro::Task<> prepareWrite(DiveEditorContext context);
    // Follow-up writes once the dive exists (profiles, media, sightings, a buddy's pin …).
    // Returns a text to show in the editor's footer when part of it failed and the editor
    // must stay open; none when all went well.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context);

    // The editor's hydration scope: what runs inside it is load work, never the diver's edit.
    void setLoadScope(std::function<void(const std::function<void()> &)> scope) { m_loadScope = std::move(scope); }
    // The editor's one file-dialog guard; a section used on its own keeps a guard of its own.
    void setFileDialogs(EditorFileDialogGuard *guard);
    EditorFileDialogGuard &fileDialogs();
    bool fileDialogOpen() const { return m_fileDialogs && m_fileDialogs->open(); }

Q_SIGNALS:
    // Something the diver can see changed (for bindings and the edit snapshot).
    void changed();

protected:
    // Writes that a load (not the diver) makes after an await.
    void asLoad(const std::function<void()> &body) const {
        if (m_loadScope)
            m_loadScope(body);
        else
            body();
    }
    // A file dialog of the editor opened or closed (this section's or another's).
    virtual void fileDialogChanged() {}

private:
    std::function<void(const std::function<void()> &)> m_loadScope;
    QPointer<EditorFileDialogGuard> m_fileDialogs;
    QMetaObject::Connection m_fileDialogsFollow;
};
