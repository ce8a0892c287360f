/*
 * Stores the vendor, model and link kind of a dive computer as three text preferences and reads
 * them back. The link kind is optional on both sides, while a missing vendor or model voids the
 * whole choice. encodeLinkKind fixes the stored spellings, and read has to recognise the same
 * ones.
 */
#include "offline/lastcomputerstore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

namespace {

const QString vendorKey = QStringLiteral("last_computer_vendor");
const QString modelKey = QStringLiteral("last_computer_model");
const QString linkKindKey = QStringLiteral("last_computer_link_kind");

// A value of another type is treated as missing instead of being converted, so a stored number
// does not become a vendor name.
QString storedText(const QString &key) {
    const QVariant value = platform::preferences().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

std::optional<QString> encodeLinkKind(std::optional<ComputerLinkKind> kind) {
    if (!kind) return std::nullopt;
    switch (*kind) {
    case ComputerLinkKind::usb:
        return QStringLiteral("usb");
    case ComputerLinkKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ComputerLinkKind::infrared:
        return QStringLiteral("infrared");
    case ComputerLinkKind::dump:
        break;
    }
    return std::nullopt;
}

std::optional<LastComputerChoice> PrefsLastComputerStore::read() const {
    LastComputerChoice choice;
    choice.vendorId = storedText(vendorKey);
    choice.model = storedText(modelKey);
    if (choice.vendorId.isEmpty() || choice.model.isEmpty()) return std::nullopt;
    // An absent or unknown text leaves the link kind unset and the choice still counts.
    const QString kind = storedText(linkKindKey);
    if (kind == QLatin1String("usb"))
        choice.linkKind = ComputerLinkKind::usb;
    else if (kind == QLatin1String("bluetooth"))
        choice.linkKind = ComputerLinkKind::bluetooth;
    else if (kind == QLatin1String("infrared"))
        choice.linkKind = ComputerLinkKind::infrared;
    return choice;
}

void PrefsLastComputerStore::save(const LastComputerChoice &choice) {
    platform::Preferences &prefs = platform::preferences();
    prefs.setValue(vendorKey, choice.vendorId);
    prefs.setValue(modelKey, choice.model);
    // Without a kind to store, the old entry must go, or read would pair the new computer with the
    // previous one's link.
    if (const auto kind = encodeLinkKind(choice.linkKind))
        prefs.setValue(linkKindKey, *kind);
    else
        prefs.remove(linkKindKey);
}

void PrefsLastComputerStore::clear() {
    platform::Preferences &prefs = platform::preferences();
    prefs.remove(vendorKey);
    prefs.remove(modelKey);
    prefs.remove(linkKindKey);
}
