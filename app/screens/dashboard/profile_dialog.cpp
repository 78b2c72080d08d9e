/*
 * Shows the account of the active playlist in a dialog whose middle is a stack of three pages
 * (spinner, error text, account rows), with a close button above and a sign-out button below. The
 * constructor builds every widget once. build, run through the provider watcher, copies the
 * language and the user-info state into members and picks the page. render writes those members
 * into the widgets, so the reveal toggle can redraw without reading any provider. _performLogout
 * is a coroutine started by the sign-out button and guarded by _isSigningOut; after each await it
 * checks through a QPointer that the dialog still exists.
 */
#include "app/screens/dashboard/profile_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/screens/dashboard/dialog_controls.h"
#include "app/services/isar_service.h"
#include "app/utils/error_text.h"
#include "kit/async/async.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/icons.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

namespace theme = kit::ui::theme;
using kit::ui::withOpacity;

namespace dashboard {

namespace {

// Shown for any missing or unreadable field. It is also the fallback for the title and for a
// revealed password that is absent.
const QString unknown = QStringLiteral("Unknown");
// The expiry value that means no end. It is compared before the range check, so it reads
// "Unlimited" and is never turned into a date.
constexpr qint64 kUnlimited = 2147483647;
// The widest span of dates the clock can name: 100 000 000 days either side
// of 1970.
constexpr qint64 kLastRepresentableSecond = 8'640'000'000'000;

kit::ui::DialogBoxStyle boxStyle() {
    kit::ui::DialogBoxStyle style;
    style.background = QColor::fromRgba(0xFF202020);
    style.cornerRadius = 16;
    style.border = Qt::transparent;
    style.borderWidth = 0;
    style.padding = 20;
    style.maxWidth = 450;
    return style;
}

// Returns a label without a parent, which belongs to whichever layout it is added to. The colour
// goes through the palette's WindowText role, not a style sheet.
QLabel* plainLabel(const QFont& font, const QColor& color) {
    auto* label = new QLabel;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A plain QWidget paints its palette's Window colour only with autoFillBackground set. Without
// that, this one-pixel rule would be invisible.
QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withOpacity(Qt::white, 0.08));
    line->setPalette(palette);
    return line;
}

}  // namespace

// QDate months run from 1 to 12, hence the index month() - 1. The day is padded to two digits with
// '0'. For example, 1 December 2024 gives "December 01, 2024". The month names are fixed English
// and are not translated.
QString formatDate(const QDateTime& date) {
    static const std::array<const char*, 12> months{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const QDate day = date.date();
    return QString::fromLatin1(months[day.month() - 1]) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0')) + QStringLiteral(", ") +
           QString::number(day.year());
}

// Checks run in this order: absent or empty, not a base-10 integer after trimming, the unlimited
// marker, out of range, invalid conversion. Each failure returns "Unknown". For example, "
// 1700000000 " trims and parses, passes every check and becomes a local date. "12abc" fails to
// parse and gives "Unknown".
QString formatTimestamp(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return unknown;
    bool ok = false;
    const qint64 seconds = value->trimmed().toLongLong(&ok, 10);
    if (!ok) return unknown;
    if (seconds == kUnlimited) return QStringLiteral("Unlimited");
    // The bound is checked before converting, so no huge count ever reaches fromSecsSinceEpoch.
    // The bound applies to negative values as well as positive ones.
    if (seconds > kLastRepresentableSecond || seconds < -kLastRepresentableSecond) return unknown;
    // With no time spec given, the result is in local time, so the day shown depends on the
    // device's time zone.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    if (!local.isValid()) return unknown;
    return formatDate(local);
}

ProfileDialog::ProfileDialog(kit::state::ProviderContainer& container, QWidget* parent)
    : DialogBox(boxStyle(), parent), _container(container) {
    setObjectName(QStringLiteral("profileDialog"));
    // The form is one column: the close button at the right, the avatar icon, the stacked pages,
    // then the sign-out button centred below.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    _close = new DialogIconButton(QStringLiteral("close_button"), kit::ui::Icon::Close,
                                  withOpacity(Qt::white, 0.6));
    column->addWidget(_close, 0, Qt::AlignRight);
    column->addWidget(
        new kit::ui::IconLabel(kit::ui::Icon::AccountCircle, 64, QColor(0x9E, 0x9E, 0x9E)), 0,
        Qt::AlignHCenter);

    auto* states = new QWidget;
    // Pages are added in the order Loading, Error, Data, which matches the View values 0, 1 and 2.
    // render selects the page by casting _view, so changing this order would show the wrong page.
    _states = new QStackedLayout(states);
    // Loading.
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* ring = new kit::ui::Spinner;
    ring->setDiameter(32);
    ring->setStrokeWidth(3);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    _states->addWidget(loading);
    // Error.
    _error = plainLabel(theme::textFont(14), QColor::fromRgba(theme::redAccent));
    _error->setObjectName(QStringLiteral("profileError"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    _states->addWidget(_error);
    // Data.
    auto* data = new QWidget;
    auto* dataColumn = new QVBoxLayout(data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(14);
    _title = new kit::ui::ElidedLabel(QString(), Qt::white);
    _title->setObjectName(QStringLiteral("profileTitle"));
    _title->setFont(theme::textFont(20, QFont::Bold));
    _title->setAlignment(Qt::AlignHCenter);
    dataColumn->addWidget(_title);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("profileRows"));
    rows->setAttribute(Qt::WA_StyledBackground);
    rows->setStyleSheet(
        QStringLiteral("#profileRows { background: #2A2A2A; border-radius: 12px; }"));
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(14, 4, 8, 4);
    rowsColumn->setSpacing(0);
    // Builds one account line: a dimmed icon, a label fixed at 90 pixels wide so the values line
    // up, the value stretched over the rest, and an optional trailing widget. The label and value
    // are returned through references to the member pointers, so each call fills the matching
    // members.
    const auto row = [&](kit::ui::Icon icon, QLabel*& label, kit::ui::ElidedLabel*& value,
                         const QColor& valueColor, QFont::Weight weight, QWidget* trailing) {
        auto* line = new QWidget;
        line->setMinimumHeight(44);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(10);
        layout->addWidget(new kit::ui::IconLabel(icon, 20, withOpacity(Qt::white, 0.6)));
        label = plainLabel(theme::textFont(14), withOpacity(Qt::white, 0.6));
        label->setFixedWidth(90);
        layout->addWidget(label);
        value = new kit::ui::ElidedLabel(QString(), valueColor);
        value->setFont(theme::textFont(14, weight));
        layout->addWidget(value, 1);
        if (trailing) layout->addWidget(trailing);
        rowsColumn->addWidget(line);
    };
    // Created before the rows because the password row takes it as its trailing widget.
    _reveal = new DialogIconButton(QStringLiteral("reveal_password_button"),
                                   kit::ui::Icon::Visibility, QColor(0x9E, 0x9E, 0x9E));
    row(kit::ui::Icon::Person, _usernameLabel, _usernameValue, Qt::white, QFont::Medium, nullptr);
    rowsColumn->addWidget(divider());
    row(kit::ui::Icon::Lock, _passwordLabel, _passwordValue, Qt::white, QFont::Medium, _reveal);
    rowsColumn->addWidget(divider());
    row(kit::ui::Icon::CalendarToday, _expiryLabel, _expiryValue, theme::focusCyanColour,
        QFont::Bold, nullptr);
    // Object names are set only here because the value labels exist only after row() has run.
    _usernameValue->setObjectName(QStringLiteral("usernameValue"));
    _passwordValue->setObjectName(QStringLiteral("passwordValue"));
    _expiryValue->setObjectName(QStringLiteral("expiryValue"));
    dataColumn->addWidget(rows);
    _states->addWidget(data);
    column->addWidget(states);

    column->addSpacing(6);
    _signOut = new OutlinedButton(QStringLiteral("sign_out_button"), kit::ui::Icon::Logout);
    column->addWidget(_signOut, 0, Qt::AlignHCenter);
    setContent(form);

    connect(_close, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::dismissDialog(this); });
    // Flips the flag and redraws from the stored members. The providers are not read again.
    connect(_reveal, &kit::ui::FocusableControl::activated, this, [this] {
        _revealPassword = !_revealPassword;
        render();
    });
    connect(_signOut, &kit::ui::FocusableControl::activated, this, [this] {
        // The flag makes presses ignored while a sign-out is running. The task is started and not
        // awaited.
        if (!_isSigningOut) kit::fireAndForget(_performLogout(), "sign out");
    });

    // The watcher is given build as its callback, and the immediate rebuild fills the widgets
    // before the dialog is first shown.
    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    _watcher->rebuild();
}

QString ProfileDialog::errorText() const {
    return _error->text();
}
QString ProfileDialog::titleText() const {
    return _title->text();
}
QString ProfileDialog::usernameText() const {
    return _usernameValue->text();
}
QString ProfileDialog::passwordText() const {
    return _passwordValue->text();
}
QString ProfileDialog::expiryText() const {
    return _expiryValue->text();
}

// An error takes precedence over a value, and with neither the spinner shows. On the Error and
// Loading paths the stored username, password and expiry keep their earlier values, hidden behind
// the selected page.
void ProfileDialog::build(kit::state::ProviderWatcher& watcher) {
    _language = watcher.watch(languageProvider);
    const kit::state::AsyncValue<UserInfo> info = watcher.watch(userInfoProvider);
    if (info.hasError()) {
        _view = View::Error;
        _error->setText(QStringLiteral("Error loading profile: ") + ::errorText(info.error()));
    } else if (const UserInfo* map = info.valueOrNull()) {
        _view = View::Data;
        // A missing key gives nullopt. A key that is present but empty stays "", so the username
        // shows blank, while the expiry shows "Unknown" because formatTimestamp treats empty as
        // unknown.
        const auto entry = [&](const char* key) -> std::optional<QString> {
            const auto it = map->find(QString::fromLatin1(key));
            if (it == map->end()) return std::nullopt;
            return *it;
        };
        _username = entry("username");
        _password = entry("password");
        _expiry = entry("exp_date");
    } else {
        _view = View::Loading;
    }
    render();
}

// Rewrites every widget on each call, including those on hidden pages. The title and the username
// value both come from _username.
void ProfileDialog::render() {
    const auto tr = [&](const char* key) {
        return Translate::text(_language, QString::fromLatin1(key));
    };
    _states->setCurrentIndex(static_cast<int>(_view));
    const QString name = _username.value_or(unknown);
    _title->setText(name);
    // This label is fixed English, while the other two labels go through the translation table.
    _usernameLabel->setText(QStringLiteral("Username:"));
    _usernameValue->setText(name);
    _passwordLabel->setText(tr("password") + QLatin1Char(':'));
    // The mask is always eight asterisks, whatever the password's length.
    _passwordValue->setText(_revealPassword ? _password.value_or(unknown)
                                            : QStringLiteral("********"));
    _reveal->setIcon(_revealPassword ? kit::ui::Icon::VisibilityOff : kit::ui::Icon::Visibility);
    _expiryLabel->setText(tr("expires_on_dialog") + QLatin1Char(':'));
    _expiryValue->setText(formatTimestamp(_expiry));
    _signOut->setLabel(tr("sign_out"));
}

// If an active playlist id exists, deleting that playlist is the whole sign-out. If not, the
// service's logout runs and the saved list is reloaded. In both cases userInfoProvider is
// invalidated so the next open fetches it again, and then the dialog closes and the router goes to
// "/".
QCoro::Task<void> ProfileDialog::_performLogout() {
    // The work may outlive the dialog; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    // Becomes null once the dialog is destroyed. Every use of this after an await is gated on it.
    QPointer<ProfileDialog> alive(this);
    // Set before the first await. It is cleared at the end only while the dialog still exists.
    _isSigningOut = true;
    try {
        // Both values are read up front, before any await.
        const std::optional<QString> activeId = container.read(activePlaylistIdProvider);
        const std::shared_ptr<SavedPlaylistsNotifier> playlists =
            container.read(savedPlaylistsProvider.notifier());
        if (activeId) {
            auto remove = playlists->deletePlaylist(*activeId);
            co_await std::move(remove);
        } else {
            const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
            auto logout = isar->logout();
            co_await std::move(logout);
            // The saved list and the active id still name the deleted playlist.
            auto reload = playlists->loadPlaylists();
            co_await std::move(reload);
        }
        // Goes through the local container reference, which stays usable even if the dialog is
        // gone.
        container.invalidate(userInfoProvider);
        if (alive) {
            // The dialog is a window overlay: close it before the page changes.
            kit::routing::Router* router = kit::routing::Router::of(this);
            kit::ui::dismissDialog(this);
            if (router) router->go(QStringLiteral("/"));
        }
    } catch (...) {
        // Any exception type is caught and turned into text. If the dialog no longer exists, the
        // message is not shown anywhere.
        const QString message = ::errorText(std::current_exception());
        if (alive) kit::ui::showSnackBar(this, QStringLiteral("Failed to logout: ") + message);
    }
    // If the dialog was destroyed, the member no longer exists, so it is left alone.
    if (alive) _isSigningOut = false;
}

}  // namespace dashboard
