#pragma once

// The account information of the active playlist over the home screen: user
// name, password (masked until revealed) and expiry date from
// userInfoProvider, and SIGN OUT, which deletes the active playlist and goes
// to the playlist choice. Open it with kit::ui::openDialog after
// invalidating userInfoProvider.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

#include "kit/ui/dialog_box.h"

class QLabel;
class QStackedLayout;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::ui {
class ElidedLabel;
}

namespace dashboard {

class DialogIconButton;
class OutlinedButton;

// "Unknown" for an absent, empty or non-decimal value or one beyond the
// representable dates, "Unlimited" for 2147483647, otherwise the seconds
// since 1970-01-01 UTC as a local date by formatDate.
QString formatTimestamp(const std::optional<QString>& value);
// The English month name, the day in two digits, ", " and the year:
// "March 05, 2025".
QString formatDate(const QDateTime& date);

class ProfileDialog : public kit::ui::DialogBox {
    Q_OBJECT

public:
    explicit ProfileDialog(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

    enum class View { Loading, Error, Data };
    View view() const { return _view; }
    bool revealsPassword() const { return _revealPassword; }
    // The texts as shown.
    QString errorText() const;
    QString titleText() const;
    QString usernameText() const;
    QString passwordText() const;
    QString expiryText() const;

private:
    void build(kit::state::ProviderWatcher& watcher);
    void render();
    QCoro::Task<void> _performLogout();

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    bool _revealPassword = false;
    bool _isSigningOut = false;
    View _view = View::Loading;
    QString _language = QStringLiteral("en");
    std::optional<QString> _username;
    std::optional<QString> _password;
    std::optional<QString> _expiry;

    QStackedLayout* _states = nullptr;
    QLabel* _error = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
    QLabel* _usernameLabel = nullptr;
    QLabel* _passwordLabel = nullptr;
    QLabel* _expiryLabel = nullptr;
    kit::ui::ElidedLabel* _usernameValue = nullptr;
    kit::ui::ElidedLabel* _passwordValue = nullptr;
    kit::ui::ElidedLabel* _expiryValue = nullptr;
    DialogIconButton* _close = nullptr;
    DialogIconButton* _reveal = nullptr;
    OutlinedButton* _signOut = nullptr;
};

}  // namespace dashboard
