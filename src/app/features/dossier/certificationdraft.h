#pragma once

#include "media/mediapick.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the certification editor hands back: the fields, and per card side either the
// stored photo to keep, new bytes to replace the side's photos, or neither (the side's
// photos go).
struct CertificationDraft {
    QString agency;
    std::optional<QString> level;
    std::optional<QString> number;
    std::optional<QString> frontMediaId;
    std::optional<QString> backMediaId;
    std::optional<PickedImageFile> frontUpload;
    std::optional<PickedImageFile> backUpload;
};

// What the share sheets hand back.
struct DisclosureDraft {
    QString audience;
    QString email;
    QStringList certificationIds;
    int days = 14;
};

struct MedicalShareDraft {
    QString audience;
    QString email;
    int days = 14;
};
