#pragma once

// The live player's programme panel: what is on now and next on the playing
// channel, from the short programme guide, or the channel's name when the
// guide knows nothing.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/channel.h"
#include "app/models/epg_program.h"

namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::ui {
class Spinner;
}

namespace live_player {

// The provider's stream id of a channel: the last path segment of an Xtream
// "/live/" address without its extension ("…/live/user/pass/123.ts" gives
// "123"); none for any other address. A stored row's database id says
// nothing about the provider's stream, so it is never used.
std::optional<QString> guideStreamId(const Channel& channel);

// "9:30 AM", "12:05 AM", "1:07 PM", in local time.
QString formatTime(const QDateTime& time);

// Elapsed share of the programme at `now`, 0..1; 0 for one shorter than 1 s.
double programmeProgress(const EpgProgram& programme, const QDateTime& now);

// A cached guide answer whose current programme is over tells an old "now".
bool guideIsOutdated(const QList<EpgProgram>& programmes, const QDateTime& now);

class ProgrammePanel : public QWidget {
    Q_OBJECT

public:
    enum class Shown { Loading, Fallback, Guide };

    ProgrammePanel(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

    // The playing channel; the panel watches its guide from now on.
    void setChannel(const Channel& channel);
    // Builds again: the bar's value is taken now.
    void refresh();

    Shown shown() const { return _shown; }
    // The texts as drawn.
    QString nowText() const;
    QString nowTimes() const;
    QString nextText() const;
    QString nextTimes() const;
    double progress() const { return _progress; }

    QSize sizeHint() const override;

signals:
    // The rows changed their number, so the panel's height changed: the
    // screen places its parts again (they lie in no layout).
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(kit::state::ProviderWatcher& watcher);

    kit::state::ProviderWatcher* _watcher;
    kit::ui::Spinner* _spinner;
    Channel _channel;
    std::optional<QString> _key;
    Shown _shown = Shown::Fallback;
    QList<EpgProgram> _programmes;
    double _progress = 0;
};

}  // namespace live_player
