#pragma once

#include "api/records/diveimport.h"
#include "api/records/diveprofile.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/import/diveimportfill.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "features/dive_edit/sections/media/editormediaquestion.h"
#include "media/mediapick.h"

#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

// What the computer import sheet hands back: a bare profile file (direct) with its dump,
// or a dive candidate of the dump.
struct DiveComputerImport {
    bool direct = false;
    std::optional<QByteArray> dump;
    std::optional<ImportCandidate> candidate;
};

// The dive's depth profiles in the editor (one per computer), their edits, deletion, and
// the import of a dive-computer dump or profile file into the open dive. The dump is kept
// pending and attached to the dive after it is written.
class DiveProfileSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY changed)
    Q_PROPERTY(int profileIndex READ profileIndex WRITE setProfileIndex NOTIFY changed)
    Q_PROPERTY(QVariant profiles READ profilesValue NOTIFY changed)
    Q_PROPERTY(bool professional READ professional NOTIFY changed)
    Q_PROPERTY(bool tableEnabled READ tableEnabled NOTIFY changed)
    Q_PROPERTY(bool openEnabled READ openEnabled NOTIFY changed)
    Q_PROPERTY(bool deleteEnabled READ deleteEnabled NOTIFY changed)
    Q_PROPERTY(bool fahrenheit READ fahrenheit NOTIFY changed)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY changed)
    Q_PROPERTY(EditorQuestion *question READ question CONSTANT)
public:
    explicit DiveProfileSection(DiveEditorServices services, QObject *parent = nullptr);

    // DiveEditorSection
    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    // Attaches the pending dump ("libdivecomputer"), else writes the edited profiles.
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;

    // The editor's facts as they stand (level, units, dive ids, read-only); call on changes.
    void setContext(const DiveEditorContext &context);
    void setSaving(bool saving);

    const QList<DiveProfile> &profiles() const { return m_profiles; }
    const QSet<int> &profilesToStore() const { return m_dirty; }
    const std::optional<QByteArray> &pendingDump() const { return m_pendingDump; }
    qint64 dumpDiveIndex() const { return m_dumpIndex; }
    QString importSource() const { return m_importSource; }
    bool importedData() const { return m_importedData; }
    bool hasProfile() const { return m_hasProfile; }
    qint64 profileSamples() const { return m_samples; }
    QString title() const;
    QString subtitle() const;
    int profileCount() const { return int(m_profiles.size()); }
    int profileIndex() const;
    void setProfileIndex(int index);
    QVariant profilesValue() const;
    bool professional() const { return m_context.logLevel == QLatin1String("professional"); }
    bool tableEnabled() const { return !m_profiles.isEmpty(); }
    bool openEnabled() const { return !m_profiles.isEmpty() || existingDiveId().has_value(); }
    bool deleteEnabled() const { return !m_saving && !m_context.readOnly; }
    bool importEnabled() const { return !m_saving && !m_context.readOnly && !m_importing; }
    bool fahrenheit() const { return m_context.fahrenheit; }
    EditorQuestion *question() { return &m_question; }

    // The stored profiles of the dive, through the client's detail cache.
    [[nodiscard]] QCoro::Task<> loadProfiles(QString diveId);
    Q_INVOKABLE void openProfileViewer();
    Q_INVOKABLE void openProfileTable();
    Q_INVOKABLE void deleteProfile();
    Q_INVOKABLE void importComputerDump();
    Q_INVOKABLE void importProfileFile();

    [[nodiscard]] QCoro::Task<> openProfileTableTask();
    [[nodiscard]] QCoro::Task<> confirmDeleteProfile();
    [[nodiscard]] QCoro::Task<> importComputerDumpTask();
    [[nodiscard]] QCoro::Task<> importProfileFileTask();
    // A full dump read from a file: previewed by the service and applied as the dive;
    // false when it should be taken as a bare profile instead.
    [[nodiscard]] QCoro::Task<bool> importProfileAsDive(QByteArray dump, QString fileName);
    void applyImportDraft(const ImportCandidate &candidate, const QSet<QString> &groups);
    void applyProfileOnly(const QByteArray &dump, const std::optional<QString> &label);

    // Hooks the editor installs. The fields of other sections an import reads and fills:
    std::function<DiveImportFields()> currentFields;
    std::function<void(const DiveImportFill &)> applyFill;
    // The sheets and dialogs of the import and the profile screens.
    std::function<QCoro::Task<std::optional<DiveComputerImport>>()> openComputerImport;
    std::function<QCoro::Task<std::optional<QSet<QString>>>(QList<DiveImportDiff>)> askImportOverwrite;
    std::function<QCoro::Task<std::optional<qint64>>(QList<ImportCandidate>)> pickCandidate;
    std::function<QCoro::Task<std::optional<PlatformFile>>()> pickDumpFile;
    std::function<QCoro::Task<std::optional<DiveProfile>>(DiveProfile, bool readOnly)> showTable;
    std::function<void(DiveProfileViewerState::Options)> showViewer;
    // The tissue model and the first tank's oxygen fraction the viewer's overlay uses.
    struct ViewerGas {
        std::optional<QString> tissueModel;
        double o2Fraction = 0.21;
    };
    std::function<ViewerGas()> viewerGas;
    // What the viewer opens with: the site as its title, the editor's profiles and gas.
    DiveProfileViewerState::Options viewerOptions() const;

Q_SIGNALS:
    // What an import brings for other sections' fields (also handed to applyFill).
    void importFilled(const DiveImportFill &fill);
    // For the editor's footer: why an import or the deletion stopped; withdrawn (when the
    // footer still shows it) once the diver tries again.
    void message(const QString &text);
    void messageWithdrawn(const QString &text);

private:
    QString token() const;
    std::optional<QString> existingDiveId() const;
    void setProfilesNow(QList<DiveProfile> profiles);
    void clearProfiles();
    void fillGapsFromProfile(const DiveProfile &profile, DiveImportFill fill);
    DiveImportFields fields() const;
    void touch();
    // The fields an import may take: all of them without differences, else the ones the
    // diver chose; none when the diver closed the question or the editor went.
    [[nodiscard]] QCoro::Task<std::optional<QSet<QString>>> groupsToTake(ImportCandidate candidate);
    // A wait of an import whose failure shows in the editor's footer.
    RunStyle inMessage();
    void say(const QString &text);
    void withdrawMessage();

    DiveEditorServices m_services;
    DiveEditorContext m_context;
    QList<DiveProfile> m_profiles;
    int m_profileIndex = 0;
    QSet<int> m_dirty;
    qint64 m_samples = 0;
    bool m_hasProfile = false;
    std::optional<QByteArray> m_pendingDump;
    qint64 m_dumpIndex = 0;
    QString m_importSource = QStringLiteral("libdivecomputer");
    bool m_importedData = false;
    bool m_saving = false;
    bool m_importing = false;
    LoadLane m_profilesLane;
    QString m_said; // the last text handed to the footer, until withdrawn
    EditorQuestion m_question;
};
