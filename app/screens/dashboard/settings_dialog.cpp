/*
 * Builds the settings dialog from three SettingsRow controls (language, poster cache and support
 * mail) under a title and a close button. SettingsRow paints itself completely: first a trailing
 * chip or icon, then the title and optional subtitle, elided into the width left over. Everything
 * in the row is blended toward cyan by the focus highlight progress. build runs through a provider
 * watcher and retitles every row for the current language. The cache and mail actions are
 * coroutines started without awaiting; each checks through a QPointer that the dialog still exists
 * before it shows a snack bar.
 */
#include "app/screens/dashboard/settings_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "app/config/operator_settings.h"
#include "app/providers/language_provider.h"
#include "app/screens/dashboard/dialog_controls.h"
#include "app/services/url_launcher.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/net/url.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/dialog.h"
#include "kit/ui/network_image.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/theme.h"

namespace theme = kit::ui::theme;
using kit::ui::lerp;
using kit::ui::lerpColor;
using kit::ui::withOpacity;

namespace dashboard {

namespace {

// Log channel both coroutines use for failures that are not shown to the user.
const kit::Log settingsLog("settings");
const QColor cyanAccent = QColor::fromRgba(theme::accentCyan);
// Subject of the support mail. supportMailUrl percent-encodes it into the link.
const QString supportSubject = QStringLiteral("Tavrin IPTV Player Support");

kit::ui::DialogBoxStyle boxStyle() {
    kit::ui::DialogBoxStyle style;
    style.background = QColor::fromRgba(0xFF212121);
    style.cornerRadius = 16;
    style.border = withOpacity(Qt::white, 0.12);
    style.borderWidth = 1;
    style.padding = 16;
    style.maxWidth = 420;
    return style;
}

// Same one-pixel rule as the profile dialog's, but at 12 % white. autoFillBackground is needed for
// the colour to be painted.
QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withOpacity(Qt::white, 0.12));
    line->setPalette(palette);
    return line;
}

// Sizes shared by sizeHint and paintEvent, so the measured height matches the painted layout.
constexpr qreal kTitlePx = 15;
constexpr qreal kSubtitlePx = 12;
constexpr qreal kPadX = 14;
constexpr qreal kPadY = 12;

}  // namespace

// Only the subject is encoded; the address goes into the link as given.
QString supportMailUrl(const QString& address, const QString& subject) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           kit::net::percentEncode(subject);
}

// ---- row --------------------------------------------------------------------

SettingsRow::SettingsRow(const QString& debugLabel, QWidget* parent)
    : FocusableControl(debugLabel, parent) {
    // The focus look draws only a cyan glow with a radius of 12, the same corner radius as the box
    // painted in paintEvent.
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.cornerRadius = 12;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.25), 12, 0, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsRow::setTitle(const QString& title) {
    _title = title;
    update();
}

void SettingsRow::setSubtitle(const QString& subtitle) {
    _subtitle = subtitle;
    // Only the subtitle changes the height from sizeHint, so only this setter calls
    // updateGeometry. The title and chip affect painting but not the 320-pixel hint.
    updateGeometry();
    update();
}

// A non-empty chip replaces the icon when painting. Setting empty text brings the icon back.
void SettingsRow::setChip(const QString& text) {
    _chip = text;
    update();
}

void SettingsRow::setIcon(kit::ui::Icon icon, const QColor& color) {
    _icon = icon;
    _iconColor = color;
    update();
}

// The height is the title line, plus 2 and a subtitle line if there is one, but at least 28, plus
// 12 above and 12 below, rounded up. For example, a title 20 high with no subtitle gives max(20,
// 28) + 24 = 52. Adding a 16-high subtitle gives 20 + 2 + 16 + 24 = 62.
QSize SettingsRow::sizeHint() const {
    qreal h = QFontMetricsF(theme::textFont(kTitlePx, QFont::Bold)).height();
    if (!_subtitle.isEmpty()) h += 2 + QFontMetricsF(theme::textFont(kSubtitlePx)).height();
    return {320, int(std::ceil(std::max(h, 28.0) + 2 * kPadY))};
}

QSize SettingsRow::minimumSizeHint() const {
    return {160, sizeHint().height()};
}

void SettingsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF box(rect());
    // The fill's opacity is 0.10 times the progress, so the row has no fill at rest.
    kit::ui::paintBox(p, box, 12, withOpacity(theme::focusCyanColour, 0.10 * t), Qt::transparent,
                      0);

    // Trailing chip or icon.
    qreal right = box.right() - kPadX;
    // The chip is the text width plus 20, 26 high, centred vertically, with its right edge 14
    // pixels in from the box. The space left for text then ends 12 pixels before the chip.
    if (!_chip.isEmpty()) {
        const QFont font = theme::textFont(13, QFont::Bold);
        const qreal w = QFontMetricsF(font).horizontalAdvance(_chip) + 20;
        const qreal h = 26;
        const QRectF chip(right - w, box.center().y() - h / 2, w, h);
        // The chip's fill, border and text all move from their dim resting colours to cyan or
        // white as t goes from 0 to 1.
        kit::ui::paintBox(
            p, chip, 8,
            lerpColor(withOpacity(Qt::white, 0.05), withOpacity(theme::focusCyanColour, 0.20), t),
            lerpColor(withOpacity(Qt::white, 0.12), cyanAccent, t), 1);
        p.setFont(font);
        p.setPen(lerpColor(cyanAccent, Qt::white, t));
        p.drawText(chip, Qt::AlignCenter, _chip);
        right -= w + 12;
    } else {
        // Without a chip, a 22-pixel icon takes the same place. Its colour blends to white as
        // focus rises.
        const qreal px = 22;
        kit::ui::paintIcon(p, QRectF(right - px, box.center().y() - px / 2, px, px), _icon, px,
                           lerpColor(_iconColor, Qt::white, t));
        right -= px + 12;
    }

    // The title turns bold once the progress passes 0.5, so the weight switches once during the
    // animation. Elision below is measured with that same font.
    const QFont titleFont = theme::textFont(kTitlePx, t > 0.5 ? QFont::Bold : QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFont subtitleFont = theme::textFont(kSubtitlePx);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Clamped at zero, so a row narrower than its chip still gets a valid rectangle to draw in.
    const qreal width = std::max(0.0, right - kPadX);
    // The title and subtitle form one block that is centred vertically. With no subtitle, the
    // title alone is centred.
    qreal column = titleMetrics.height();
    if (!_subtitle.isEmpty()) column += 2 + subtitleMetrics.height();
    qreal y = box.center().y() - column / 2;
    p.setFont(titleFont);
    p.setPen(lerpColor(Qt::white, cyanAccent, t));
    p.drawText(QRectF(kPadX, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(_title, Qt::ElideRight, width));
    if (!_subtitle.isEmpty()) {
        y += titleMetrics.height() + 2;
        p.setFont(subtitleFont);
        p.setPen(lerpColor(withOpacity(Qt::white, 0.6), withOpacity(cyanAccent, 0.85), t));
        p.drawText(QRectF(kPadX, y, width, subtitleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, width));
    }
}

// ---- dialog -----------------------------------------------------------------

SettingsDialog::SettingsDialog(kit::state::ProviderContainer& container, QWidget* parent)
    : DialogBox(boxStyle(), parent), _container(container) {
    setObjectName(QStringLiteral("settingsDialog"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("settingsTitle"));
    _title->setFont(theme::textFont(20, QFont::Bold));
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _title->setPalette(palette);
    titleRow->addWidget(_title, 1);
    _close = new DialogIconButton(QStringLiteral("close_button"), kit::ui::Icon::Close,
                                  withOpacity(Qt::white, 0.6));
    titleRow->addWidget(_close);
    column->addLayout(titleRow);
    column->addWidget(divider());

    // The language row gets its chip in build. The cache and support rows get their icons here.
    _language = new SettingsRow(QStringLiteral("language_row"));
    column->addWidget(_language);
    column->addWidget(divider());
    _cache = new SettingsRow(QStringLiteral("clear_cache_row"));
    _cache->setIcon(kit::ui::Icon::Delete, QColor::fromRgba(theme::redAccent));
    column->addWidget(_cache);
    _support = new SettingsRow(QStringLiteral("support_row"));
    _support->setIcon(kit::ui::Icon::Email, cyanAccent);
    // The subtitle is the raw support address. It is set once and is not translated.
    _support->setSubtitle(QString::fromLatin1(operatorSettings::supportEmail));
    column->addWidget(_support);
    setContent(form);

    connect(_close, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::dismissDialog(this); });
    // The dialog itself changes no text here. Its labels follow when build runs again for the
    // language provider.
    connect(_language, &kit::ui::FocusableControl::activated, this, [this] {
        const std::shared_ptr<LanguageNotifier> language =
            _container.read(languageProvider.notifier());
        kit::fireAndForget(language->toggleLanguage(), "language switch");
    });
    connect(_cache, &kit::ui::FocusableControl::activated, this,
            [this] { kit::fireAndForget(_clearCache(), "poster cache"); });
    connect(_support, &kit::ui::FocusableControl::activated, this,
            [this] { kit::fireAndForget(_contactSupport(), "support mail"); });

    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    _watcher->rebuild();
}

QString SettingsDialog::titleText() const {
    return _title->text();
}

// Uses _languageCode, which build updates, so a call made after a language change gets the new
// language.
QString SettingsDialog::t(const char* key) const {
    return Translate::text(_languageCode, QString::fromLatin1(key));
}

// The chip shows "EN" only for exactly "en". Any other code shows "FR".
void SettingsDialog::build(kit::state::ProviderWatcher& watcher) {
    _languageCode = watcher.watch(languageProvider);
    _title->setText(t("settings"));
    _language->setTitle(t("language"));
    _language->setChip(_languageCode == QLatin1String("en") ? QStringLiteral("EN")
                                                            : QStringLiteral("FR"));
    _cache->setTitle(t("clear_cache"));
    _support->setTitle(t("support"));
}

// A failure is logged and the method returns before the snack bar. A success shows the snack bar
// only while the dialog still exists, since t reads a member.
QCoro::Task<void> SettingsDialog::_clearCache() {
    QPointer<SettingsDialog> alive(this);
    try {
        auto clear = kit::ui::clearImageCache();
        co_await std::move(clear);
    } catch (const std::exception& e) {
        // Nothing is shown: the user may simply try again.
        settingsLog.warning(QStringLiteral("The poster cache was not emptied: %1").arg(e.what()));
        co_return;
    }
    if (alive) kit::ui::showSnackBar(this, t("success_cache"));
}

QCoro::Task<void> SettingsDialog::_contactSupport() {
    QPointer<SettingsDialog> alive(this);
    // Read into a local before the await, so the address is still available if the dialog closes
    // meanwhile.
    const QString address = QString::fromLatin1(operatorSettings::supportEmail);
    bool opened = false;
    try {
        auto launch = urlLauncher::launchUrl(supportMailUrl(address, supportSubject));
        // opened stays false both when the launcher reports false and when it throws. Both cases
        // fall through to the clipboard copy.
        opened = co_await std::move(launch);
    } catch (const std::exception& e) {
        settingsLog.warning(QStringLiteral("No mail program was started: %1").arg(e.what()));
    }
    if (opened) co_return;
    // The clipboard belongs to the application, so the address is copied even when the dialog is
    // gone. Only the snack bar needs the dialog.
    QGuiApplication::clipboard()->setText(address);
    if (alive) kit::ui::showSnackBar(this, t("support_email_copied") + QLatin1Char(' ') + address);
}

}  // namespace dashboard
