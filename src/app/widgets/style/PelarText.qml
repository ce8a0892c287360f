import QtQuick
import Pelarvinde

// The application's text in one of its roles, so that sizes, weights and colours are set
// once: "display", "title", "subtitle", "heading", "bodyLarge", "body", "strong", "label",
// "fieldLabel", "muted", "caption", "captionStrong", "badge".
Text {
    id: label
    // Names, notes, messages and notices show as written, never as markup that fetches or
    // restyles; a screen that wants styled text asks for it and builds it from escaped pieces.
    textFormat: Text.PlainText
    property string role: "body"
    // Changes to the role's font: bold, another weight (0 keeps the role's), italic, wider
    // letters, another size (0 keeps the role's), underlined. A `font.bold` or the like of the
    // text's own would replace the role's font as a whole, and with it the role's size.
    property bool bold: false
    property int weight: 0
    property bool italic: false
    property real letterSpacing: 0
    property int pixelSize: 0
    property bool underline: false

    // Conditions inline, not in properties of their own: each would be one more binding for
    // every text made.
    font: label.bold || label.weight !== 0 || label.italic || label.letterSpacing !== 0 || label.pixelSize !== 0
          || label.underline
          ? Qt.font({ family: label.roleFont.family,
                      pixelSize: label.pixelSize !== 0 ? label.pixelSize : label.roleFont.pixelSize,
                      weight: label.weight !== 0 ? label.weight : label.bold ? Font.Bold : label.roleFont.weight,
                      italic: label.italic, letterSpacing: label.letterSpacing, underline: label.underline })
          : label.roleFont
    readonly property font roleFont: {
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
    color: label.role === "muted" || label.role === "caption" ? AppTheme.surfaces.textMuted
         : role === "fieldLabel" ? AppTheme.colors.inputLabel
         : AppTheme.colors.text
    Accessible.name: text
    // Titles and section titles are what heading navigation jumps between.
    Accessible.role: label.role === "heading" || label.role === "title" || label.role === "subtitle"
                     ? Accessible.Heading : Accessible.StaticText
}
