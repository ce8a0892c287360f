/*
 * Turns the controller's light or dark state into the colours QML reads, and keeps the list of
 * held backdrops. A brightness change runs follow(), which sets m_target at once and brings
 * m_shown to it through the animation or in one step. The dark flag comes from m_target, so it
 * flips as a blend starts while the colours are still on their way. A shared controller has to be
 * set on the engine before the singleton is created, because create() looks it up just once.
 */
#include "apptheme.h"

#include "platform/assets.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

constexpr const char *engineControllerProperty = "pelarvindeThemeController";

} // namespace

AppTheme *AppTheme::create(QQmlEngine *qmlEngine, QJSEngine *) {
    auto *controller = qmlEngine ? qvariant_cast<ThemeController *>(qmlEngine->property(engineControllerProperty))
                                 : nullptr;
    if (controller) return new AppTheme(controller);
    auto *own = new ThemeController(ThemeController::Mode::System);
    // Loaded before the theme is built, so that the constructor's first follow() already sees the
    // stored mode.
    own->load();
    auto *theme = new AppTheme(own);
    // The theme owns only a controller it made itself; one handed in through the engine is not
    // reparented.
    own->setParent(theme);
    return theme;
}

void AppTheme::useThemeController(QQmlEngine &engine, ThemeController *controller) {
    engine.setProperty(engineControllerProperty, QVariant::fromValue(controller));
}

AppTheme::AppTheme(ThemeController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(themeAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        m_shown = m_from.lerp(m_target, t.toDouble());
        Q_EMIT colorsChanged();
    });
    if (m_controller) {
        connect(m_controller, &ThemeController::changed, this, &AppTheme::modeChanged);
        connect(m_controller, &ThemeController::brightnessChanged, this, [this] { follow(true); });
    }
    follow(false);
}

AppTheme::~AppTheme() = default;

QString AppTheme::modeName() const {
    return m_controller ? ThemeController::nameOf(m_controller->mode()) : QStringLiteral("system");
}

void AppTheme::setModeName(const QString &name) {
    if (!m_controller) return;
    // A name that gives no mode leaves the current one in place.
    if (const auto mode = ThemeController::fromName(name)) m_controller->setMode(*mode);
}

void AppTheme::toggle() {
    if (m_controller) m_controller->toggle();
}

QObject *AppTheme::backdrop() const {
    // The newest entry is last, hence the reverse walk; entries whose item is gone read as null
    // and are passed over.
    for (auto it = m_backdrops.crbegin(); it != m_backdrops.crend(); ++it)
        if (*it) return *it;
    return nullptr;
}

void AppTheme::holdBackdrop(QObject *item) {
    if (!item) return;
    QObject *before = backdrop();
    // Removing before appending makes an item held twice the newest again without listing it
    // twice.
    m_backdrops.removeAll(item);
    m_backdrops.append(item);
    // A backdrop that goes without letting go takes its place with it.
    connect(item, &QObject::destroyed, this, &AppTheme::releaseBackdrop, Qt::UniqueConnection);
    if (backdrop() != before) Q_EMIT backdropChanged();
}

void AppTheme::releaseBackdrop(QObject *item) {
    QObject *before = backdrop();
    m_backdrops.removeIf([item](const QPointer<QObject> &held) { return !held || held == item; });
    if (backdrop() != before) Q_EMIT backdropChanged();
}

QString AppTheme::fontFamily() const {
    // Neither appearance names a family: text uses the desktop's font.
    return QGuiApplication::font().family();
}

QFont AppTheme::font(int pixelSize, QFont::Weight weight) const {
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QColor AppTheme::denserPanel(const QColor &color, double lessTransparent) const {
    // The `::` picks the free function; without it the method would call itself without end.
    return ::denserPanel(color, lessTransparent);
}

QUrl AppTheme::asset(const QString &name) const {
    return platform::assetUrl(name);
}

void AppTheme::follow(bool animate) {
    const bool dark = m_controller && m_controller->isDark();
    const ThemeColors target = dark ? ThemeColors::forDark() : ThemeColors::forLight();
    // The second test matters during a blend: the target may be unchanged while the shown colours
    // have yet to reach it.
    if (target == m_target && m_shown == m_target) return;
    const bool darkFlips = target.dark != m_target.dark;
    // Blending starts from what is on screen, so a switch back halfway through continues from the
    // mixed colours without a jump. The animation's handler reads m_from and m_target, so both are
    // set before it starts.
    m_from = m_shown;
    m_target = target;
    m_animation->stop();
    if (animate && m_from.background.isValid()) {
        m_animation->start();
    } else {
        m_shown = m_target;
        Q_EMIT colorsChanged();
    }
    if (darkFlips) Q_EMIT darkChanged();
}

namespace {

// The relative luminance of a colour, as contrast ratios are worked out from it.
double relativeLuminance(const QColor &c) {
    // Undoes the sRGB transfer curve, since the weights below apply to linear light.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastOf(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor AppTheme::onAccentFill() const {
    const QColor accent = m_shown.surfaces.accent;
    const QColor white(Qt::white);
    const QColor navy(0x0B, 0x1C, 0x2C);
    // A tie goes to white. The light set's accent 0B7C72 gives white about 5.1 against 3.4 for
    // navy, so white is used; the dark set's 14B8A6 gives about 2.5 against 6.9, so navy is.
    return contrastOf(white, accent) >= contrastOf(navy, accent) ? white : navy;
}
