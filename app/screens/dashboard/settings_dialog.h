#pragma once

// The settings over the home screen: the interface language (English or
// French, every text of the dialog follows at once), emptying the poster
// cache, and support by e-mail, with the support address copied to the
// clipboard when no mail program takes it. Open it with kit::ui::openDialog.

#include <QCoroTask>
#include <QString>

#include "kit/ui/dialog_box.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

class QLabel;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state

namespace dashboard {

class DialogIconButton;

// "mailto:" + the address + "?subject=" + the subject percent-encoded.
QString supportMailUrl(const QString& address, const QString& subject);

// One row of the dialog: a title, an optional subtitle and, at its right, a
// language chip or an icon.
class SettingsRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    SettingsRow(const QString& debugLabel, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // The chip's text, or an icon of that colour.
    void setChip(const QString& text);
    void setIcon(kit::ui::Icon icon, const QColor& color);
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    QString chip() const { return _chip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _title;
    QString _subtitle;
    QString _chip;
    kit::ui::Icon _icon = kit::ui::Icon::Settings;
    QColor _iconColor;
};

class SettingsDialog : public kit::ui::DialogBox {
    Q_OBJECT

public:
    explicit SettingsDialog(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

    QString titleText() const;
    SettingsRow* languageRow() const { return _language; }
    SettingsRow* cacheRow() const { return _cache; }
    SettingsRow* supportRow() const { return _support; }

private:
    void build(kit::state::ProviderWatcher& watcher);
    QString t(const char* key) const;
    QCoro::Task<void> _clearCache();
    QCoro::Task<void> _contactSupport();

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    QString _languageCode = QStringLiteral("en");
    QLabel* _title = nullptr;
    DialogIconButton* _close = nullptr;
    SettingsRow* _language = nullptr;
    SettingsRow* _cache = nullptr;
    SettingsRow* _support = nullptr;
};

}  // namespace dashboard
