#pragma once

// What the two login screens share: the page layout (logo, title and
// subtitle on the left half, the form card on the right half, the back
// control at the top left), the back control, the labelled fields with the
// required-field rule, the button with its progress ring, the key handling
// of fields and button, the default playlist name and the busy flag.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"
#include "kit/ui/text_field.h"

class QLabel;
struct Account;
struct AddPlaylistOptions;

namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state

namespace kit::ui {
class Spinner;
}

// A value passes when it is present and not blank.
bool passesRequiredRule(const QString& value);

// The chip at the top left: pops the page, or goes to "/" when nothing lies
// below it.
class LoginBackControl : public kit::ui::FocusableControl {
public:
    explicit LoginBackControl(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void goBack();

    QString _text;
};

// One labelled field of a form: the label above, a framed line with an icon,
// and the validation message under it (shown only after validate(), and
// gone as soon as the field is filled).
class LoginField : public QWidget {
public:
    LoginField(const QString& debugLabel, kit::ui::Icon icon, bool required,
               QWidget* parent = nullptr);

    kit::ui::TextField* input() const { return _input; }
    QString trimmedText() const;

    void setLabel(const QString& label);
    void setHint(const QString& hint);

    // Applies the required-field rule (nothing for an optional field); shows
    // `requiredMessage` under the field when it fails, clears it otherwise.
    bool validate(const QString& requiredMessage);
    // The message shown under the field; empty when none shows.
    QString errorText() const;

private:
    kit::ui::TextField* _input;
    QLabel* _label;
    QLabel* _error;
    QWidget* _box;
    const bool _required;
};

// The form's button: its label, or a small white progress ring while busy.
class LoginSubmitButton : public kit::ui::FocusableControl {
public:
    explicit LoginSubmitButton(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    // Busy: disabled, the ring instead of the label.
    void setBusy(bool busy);
    const kit::ui::Spinner* spinner() const { return _spinner; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _text;
    kit::ui::Spinner* _spinner;
    bool _busy = false;
};

// The base of both login screens. A screen adds its fields in traversal
// order, then calls finishForm(); its _login() runs when the button is
// activated, no login is running and the form is valid, with the focus off
// the form and the button busy.
class LoginFormScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kFallbackName = "Playlist 1";

    bool isLoading() const { return _isLoading; }
    // The hint of the name field and the name of a playlist left unnamed.
    QString defaultName() const { return _defaultName; }

protected:
    LoginFormScreen(kit::state::ProviderContainer& container, const QString& screenName,
                    const QString& subtitleKey, QWidget* parent);

    // The name field, first of the form, focused when the screen opens.
    LoginField* nameField() const { return _nameField; }
    // Adds a field after the ones already added; its label is the key's text
    // from finishForm() on.
    LoginField* addField(const QString& debugLabel, kit::ui::Icon icon, const QString& labelKey,
                         bool required);
    // Adds the button and links the fields' submit actions, each to the next.
    void finishForm();

    virtual QCoro::Task<void> _login() = 0;

    // Ending a login that did not leave the screen hands the focus, still
    // held by the page, back to the button.
    void setLoading(bool loading);
    // The trimmed name, or the default name when that is blank.
    QString playlistName() const;
    // The key's text in the current language.
    QString text(const QString& key) const;
    // Whether the screen is gone or its page closed: after an await, a login
    // then stores, shows and navigates nothing. A page closed by Back is
    // deleted only later, and a reply can be handled in between.
    static bool left(const QWidget* screen);
    // Stores the checked account as the new active playlist, then replaces
    // the route stack with the home screen unless the screen was left meanwhile.
    QCoro::Task<void> storeAndOpenHome(Account account, AddPlaylistOptions options);

    kit::state::ProviderContainer& _container;

private:
    QCoro::Task<void> _loadDefaultName();
    bool _handleKeyEvent(kit::ui::TextField* node, QKeyEvent* event);
    bool _handleButtonKeyEvent(QKeyEvent* event);
    void _startLogin();
    void _unfocus();
    // The first field that fails the required-field rule; nullptr when the
    // form is valid. Every field shows its own message.
    LoginField* _validateForm();
    void _build(kit::state::ProviderWatcher& watcher);

    struct KeyedField {
        LoginField* field;
        QString labelKey;
    };

    QString _subtitleKey;
    LoginBackControl* _backNode;
    QLabel* _subtitle;
    QWidget* _card;
    LoginField* _nameField;
    QList<KeyedField> _fields;
    LoginSubmitButton* _submitNode = nullptr;
    kit::state::ProviderWatcher* _watcher = nullptr;
    bool _isLoading = false;
    QString _defaultName = QString::fromLatin1(kFallbackName);
};
