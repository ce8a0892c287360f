/*
 * Backs the part of the dive editor form that deals with who ran the dive, what it cost and how it
 * is filed. Typed text enters through the query handlers, the lookups run as coroutines, and their
 * hits are held here and shown through field states and list models with stable pointers. Choosing
 * a hit stores its id, which the draft is later built from. The properties that can change share
 * the inherited changed signal, so code that alters any state behind a getter has to emit it or
 * QML keeps the old value.
 */
#pragma once

#include "api/records/directoryrecords.h"
#include "api/records/divepreview.h"
#include "api/records/namedentity.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/conditions/conditionskept.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "root/keyedlistmodel.h"
#include "widgets/suggest/operatorsuggeststate.h"
#include "widgets/suggest/suggestfieldstate.h"

// Collapses white space and ignores case, as the diver's trip names are compared.
QString tripNameKey(const QString &name);
// The first entry whose name equals `name` by tripNameKey.
std::optional<NamedEntity> matchTripByName(const QList<NamedEntity> &entries, const QString &name);

// The dive operator (own list, directory schools, a new one typed), its price and
// currency, the trip and the category. Records the diver only typed are created before
// the dive is written, once per editor.
class DiveCatalogSection : public DiveEditorSection, public SectionContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(SuggestFieldState *tripField READ tripField CONSTANT)
    Q_PROPERTY(SuggestFieldState *categoryField READ categoryField CONSTANT)
    Q_PROPERTY(SuggestFieldState *operatorField READ operatorField CONSTANT)
    Q_PROPERTY(OperatorSuggestState *operatorDirectoryField READ operatorDirectoryField CONSTANT)
    Q_PROPERTY(bool directoryEnabled READ directoryEnabled NOTIFY changed)
    Q_PROPERTY(bool showTrip READ showTrip NOTIFY changed)
    Q_PROPERTY(bool showCategory READ showCategory NOTIFY changed)
    Q_PROPERTY(bool showOperatorGroup READ showOperatorGroup NOTIFY changed)
    Q_PROPERTY(bool showOperatorPicker READ showOperatorPicker NOTIFY changed)
    Q_PROPERTY(bool newOperatorOpen READ newOperatorOpen NOTIFY changed)
    Q_PROPERTY(bool operatorChosen READ operatorChosen NOTIFY changed)
    // The chosen operator can be opened in the operator editor, which is not open yet.
    Q_PROPERTY(bool canEditOperator READ canEditOperator NOTIFY changed)
    Q_PROPERTY(bool operatorEditorBusy READ operatorEditorBusy NOTIFY changed)
    Q_PROPERTY(QString operatorNameText READ operatorNameText WRITE setOperatorNameText NOTIFY changed)
    Q_PROPERTY(QString operatorCityText READ operatorCityText WRITE setOperatorCityText NOTIFY changed)
    Q_PROPERTY(
        QString operatorCountryText READ operatorCountryText WRITE setOperatorCountryText NOTIFY changed)
    Q_PROPERTY(
        QString operatorAddressText READ operatorAddressText WRITE setOperatorAddressText NOTIFY changed)
    Q_PROPERTY(KeyedListModel *operatorCountryChoices READ operatorCountryChoices CONSTANT)
    Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(QString shownCurrency READ shownCurrency NOTIFY changed)
    Q_PROPERTY(QStringList currencies READ currencies CONSTANT)
    // The nearby-schools block: "", "hint", "loading", "blocked", "empty", "reveal", "chips".
    Q_PROPERTY(QString nearbyState READ nearbyState NOTIFY changed)
    Q_PROPERTY(KeyedListModel *nearbyChips READ nearbyChips CONSTANT)
    Q_PROPERTY(int nearbyCount READ nearbyCount NOTIFY changed)
public:
    explicit DiveCatalogSection(DiveEditorServices services, QObject *parent = nullptr);
    ~DiveCatalogSection() override;

    static const QStringList &currencyList();

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    // Const like writeDraft, so neither can store a newly created record in the section. Ids for
    // names that were only typed therefore have to be in place before these run, which is the work
    // of prepareWrite.
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    // Takes the context by value, unlike the synchronous overrides. A coroutine can be suspended
    // after its caller has moved on, and a reference parameter could then dangle. The query, hit
    // and token parameters of the other tasks are by value for the same reason.
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;

    // Loading the lists: the three searches with an empty text.
    [[nodiscard]] QCoro::Task<> loadLists(DiveEditorContext context) override;
    // The show getters compare the level in context() at each call and cache nothing, so a new
    // level takes effect as soon as QML reads them again.
    void levelChanged(const DiveEditorContext &context) override;
    // The previous dive's category, trip and operator.
    void copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) override;
    [[nodiscard]] QCoro::Task<> searchOperators(QString query);
    [[nodiscard]] QCoro::Task<> searchTrips(QString query);
    [[nodiscard]] QCoro::Task<> searchCategories(QString query);
    [[nodiscard]] QCoro::Task<> loadDirectorySearch(QString query);
    [[nodiscard]] QCoro::Task<> loadDirectoryNearby();
    // Takes a whole directory hit, not an id. A failed adoption is reported through
    // messageRequested.
    [[nodiscard]] QCoro::Task<> onDirectoryOperator(DirectoryHit hit);

    // The dive's site, for the schools near it and the directory's country.
    void setSite(std::optional<QString> siteId, std::optional<double> latitude,
                 std::optional<double> longitude, std::optional<QString> countryCode, QString countryText);
    // Has no text argument, unlike the other scheduled searches, because a nearby lookup depends
    // on the stored site and not on what the diver types.
    void scheduleDirectoryNearby();
    void contextChanged();

    void onOperatorQuery(const QString &text);
    void onTripQuery(const QString &text);
    void onCategoryQuery(const QString &text);
    void chooseOperator(const NamedEntity &entry);
    void chooseTrip(const NamedEntity &entry);
    void chooseCategory(const NamedEntity &entry);
    void setOperatorQueryText(const QString &text);
    // The form this concerns is tracked by m_newOperatorOpen. While that is true, operatorChosen()
    // is false even if an operator id is still held.
    Q_INVOKABLE void createOperatorDraft();
    Q_INVOKABLE void stopOperatorLookups();
    Q_INVOKABLE void revealNearby();
    // QML hands back just the id, while adopting a school needs a full DirectoryHit, and m_nearby
    // is the list that holds those.
    Q_INVOKABLE void chooseNearby(const QString &directoryId);
    // Supplies a code together with the name. Text typed through setOperatorCountryText has no
    // code, which is why m_operatorCountryCode is optional and separate from the text.
    Q_INVOKABLE void chooseOperatorCountry(const QString &code, const QString &name);
    // The chosen operator in the operator editor; after a save its new name is taken.
    Q_INVOKABLE void openOperatorEditor();

    SuggestFieldState *tripField() const { return m_tripField; }
    SuggestFieldState *categoryField() const { return m_categoryField; }
    SuggestFieldState *operatorField() const { return m_operatorField; }
    OperatorSuggestState *operatorDirectoryField() const { return m_operatorDirectoryField; }

    bool directoryEnabled() const;
    bool showTrip() const;
    // An exact, case-sensitive match. "professional" shows both category and operator group,
    // "basic" shows neither, and any other level, even an empty one, shows the group without the
    // category.
    bool showCategory() const { return context().logLevel == QLatin1String("professional"); }
    bool showOperatorGroup() const { return context().logLevel != QLatin1String("basic"); }
    // The picker and the full group exclude each other: the picker appears at level "basic", and
    // there only if the directory is enabled.
    bool showOperatorPicker() const { return !showOperatorGroup() && directoryEnabled(); }
    bool newOperatorOpen() const { return m_newOperatorOpen; }
    // An id alone is not enough, since an open new-operator form takes precedence over it. Use
    // this and not operatorId() to ask whether an existing operator is selected.
    bool operatorChosen() const { return m_operatorId.has_value() && !m_newOperatorOpen; }
    // The service is optional: with no openOperatorEditor callback set, the form does not offer
    // editing even when an operator is chosen.
    bool canEditOperator() const { return operatorChosen() && bool(m_services.openOperatorEditor); }
    bool operatorEditorBusy() const { return m_operatorEditorBusy; }

    QString operatorQuery() const { return m_operatorQuery; }
    QString tripQuery() const { return m_tripQuery; }
    QString categoryQuery() const { return m_categoryQuery; }
    std::optional<QString> operatorId() const { return m_operatorId; }
    std::optional<QString> operatorLabel() const { return m_operatorLabel; }
    std::optional<QString> tripId() const { return m_tripId; }
    std::optional<QString> categoryId() const { return m_categoryId; }
    bool tripTouched() const { return m_tripTouched; }
    // The hit getters return lists by value, so a caller's copy stays intact when a later search
    // replaces the member. Qt shares the data until one side changes, which keeps the copy cheap.
    QList<NamedEntity> operatorHits() const { return m_operatorHits; }
    QList<NamedEntity> tripHits() const { return m_tripHits; }
    QList<NamedEntity> categoryHits() const { return m_categoryHits; }
    QList<DirectoryHit> directoryHits() const { return m_directoryHits; }
    QList<DirectoryHit> nearbyHits() const { return m_nearby; }
    std::optional<QString> directoryBlocked() const { return m_directoryBlocked; }
    bool nearbyLoading() const { return m_nearbyLoading; }

    QString operatorNameText() const { return m_operatorName; }
    QString operatorCityText() const { return m_operatorCity; }
    QString operatorCountryText() const { return m_operatorCountry; }
    QString operatorAddressText() const { return m_operatorAddress; }
    KeyedListModel *operatorCountryChoices() const { return m_countryChoiceRows; }
    QString priceText() const { return m_price; }
    QString currency() const { return m_currency; }
    // Has no setter and is separate from currency(), which returns the stored value unchanged.
    // Write through setCurrency.
    QString shownCurrency() const;
    QStringList currencies() const { return currencyList(); }
    void setOperatorNameText(const QString &text);
    void setOperatorCityText(const QString &text);
    void setOperatorCountryText(const QString &text);
    void setOperatorAddressText(const QString &text);
    void setPriceText(const QString &text);
    void setCurrency(const QString &currency);

    // No member stores this state; it is worked out at each call. QML compares the literal
    // strings, so renaming one here means changing the QML too.
    QString nearbyState() const;
    KeyedListModel *nearbyChips() const { return m_nearbyChipRows; }
    // Capped at five: 8 schools found give 5, 3 give 3, none give 0. nearbyHits() still returns
    // the full list. The explicit qsizetype makes both arguments of std::min the same type.
    int nearbyCount() const { return int(std::min<qsizetype>(m_nearby.size(), 5)); }

Q_SIGNALS:
    // The editor's message line: a failed adoption of a directory school.
    void messageRequested(const QString &text);
    // The editor shows a short note (the chosen operator is not in the list any more).
    void snackRequested(const QString &text);

private:
    // The id belongs to this exact text. If the diver edits the name after a record was made, the
    // texts differ and the id must not be used for the new name.
    struct Created {
        QString forText; // the trimmed text it was made or found for
        QString id;
    };
    std::optional<QString> resolvedTrip(const DiveEditorContext &context) const;
    std::optional<QString> resolvedCategory(const DiveEditorContext &context) const;
    // An empty result means there is no operator id to write. Unlike the trip and category
    // versions, it takes no context.
    std::optional<QString> resolvedOperator() const;
    void scheduleOperatorSearch(const QString &text);
    void scheduleDirectorySearch(const QString &text);
    // Private here, yet still reached through the base class's virtual call, because C++ checks
    // access against the type used for the call.
    void retranslate() override;
    void setCreateLabels();
    void refreshRows();
    void pushOperatorLists();
    void pushKindLists();
    // One routine serves two kinds of list, and the flag selects trips. Their hits stay in
    // separate members.
    [[nodiscard]] QCoro::Task<> searchNamed(bool trips, QString query);
    // The dive schools, or none when they cannot be read.
    [[nodiscard]] QCoro::Task<QList<DiveSchool>> schoolsOrNone(QString token);
    // The id is passed in and held by the coroutine, so it still names the operator the editor was
    // opened for if the diver picks another one meanwhile.
    [[nodiscard]] QCoro::Task<> runOperatorEditor(QString token, QString operatorId);
    void endOperatorEditor();
    void takeDirectoryHits(QList<DirectoryHit> hits);
    // An absent result is distinct from a result with no schools, so the two can lead to different
    // nearby states.
    void takeNearby(const std::optional<DirectoryListResult> &result);
    QString accessToken() const;

    DiveEditorServices m_services;
    // These field states and row models are exposed as CONSTANT properties. QML reads such a
    // pointer once, so change the object's contents and never assign a new object after
    // construction.
    SuggestFieldState *m_tripField;
    SuggestFieldState *m_categoryField;
    SuggestFieldState *m_operatorField;
    OperatorSuggestState *m_operatorDirectoryField;
    KeyedListModel *m_countryChoiceRows;
    KeyedListModel *m_nearbyChipRows;

    QString m_operatorQuery, m_tripQuery, m_categoryQuery;
    QString m_operatorName, m_operatorCity, m_operatorCountry, m_operatorAddress, m_price;
    std::optional<KeptNumber> m_keptPrice;
    std::optional<QString> m_operatorId, m_operatorLabel, m_operatorCountryCode;
    QList<NamedEntity> m_countryChoices;
    bool m_newOperatorOpen = false;
    bool m_operatorEditorBusy = false;
    bool m_quiet = false;
    QString m_currency = QStringLiteral("EUR");
    std::optional<QString> m_tripId, m_categoryId;
    bool m_tripTouched = false;
    QList<NamedEntity> m_operatorHits, m_tripHits, m_categoryHits;
    QList<DirectoryHit> m_directoryHits, m_nearby;
    bool m_nearbyLoading = false;
    bool m_nearbyRevealed = false;
    std::optional<QString> m_directoryBlocked;
    // Held by value, so the timers stop when the section is destroyed and cannot fire into a dead
    // object.
    QTimer m_operatorSearchTimer, m_directorySearchTimer, m_directoryNearbyTimer;
    // A timer's timeout carries no argument, so the text to search for waits here until it fires.
    QString m_pendingOperatorSearch, m_pendingDirectorySearch;
    // One lane per kind of lookup, so that a trip search, for example, does not share its lane
    // with an operator search.
    LoadLane m_operatorLane, m_directoryLane, m_nearbyLane, m_tripLane, m_categoryLane;
    std::optional<QString> m_siteId, m_siteCountryCode;
    QString m_siteCountryText;
    // Optional because 0.0 is a real latitude or longitude and cannot stand for "unknown". Each is
    // set independently, so check both before using the position.
    std::optional<double> m_siteLat, m_siteLon;
    std::optional<Created> m_createdTrip, m_createdCategory, m_createdOperator;
};
