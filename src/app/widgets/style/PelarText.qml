import QtQuick
import Pelarvinde

// The application's text in one of its roles, so that sizes, weights and colours are set
// once: "display", "title", "subtitle", "heading", "bodyLarge", "body", "strong", "label",
// "fieldLabel", "muted", "caption", "captionStrong", "badge".
Text {
    id: label
    property string role: "body"
    readonly property bool mutedRole: role === "muted" || role === "caption"

    font: {
        switch (label.role) {
        case "display": return AppTheme.headlineSmall
        case "title": return AppTheme.titleLarge
        case "subtitle": return AppTheme.titleMedium
        case "heading": return AppTheme.headingFont
        case "bodyLarge": return AppTheme.bodyLarge
        case "strong": return AppTheme.strongFont
        case "label": return AppTheme.labelLarge
        case "fieldLabel": return AppTheme.labelMedium
        case "caption": return AppTheme.bodySmall
        case "captionStrong": return AppTheme.captionStrongFont
        case "badge": return AppTheme.badgeFont
        default: return AppTheme.bodyMedium
        }
    }
    color: mutedRole ? AppTheme.surfaces.textMuted
         : role === "fieldLabel" ? AppTheme.colors.inputLabel
         : AppTheme.colors.text
    Accessible.name: text
}
