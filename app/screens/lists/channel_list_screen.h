#pragma once

// "/channels/:apiId/:type": the stored channels of one category of the
// active playlist. Live channels are a numbered list that plays in the live
// player; other kinds are a poster grid that the pointer opens in the plain
// address player.

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/screens/lists/list_page.h"

namespace kit::state {
class ProviderContainer;
}
namespace kit::ui {
class VirtualView;
}

class ChannelListScreen : public lists::ListPage {
    Q_OBJECT

public:
    ChannelListScreen(kit::state::ProviderContainer& container, QString categoryId,
                      CategoryType type, QString title, QWidget* parent = nullptr);

    const QString& categoryId() const { return _categoryId; }
    CategoryType type() const { return _type; }
    const QList<Channel>& channels() const { return _channels; }
    // The list (live) or the grid (other kinds).
    kit::ui::VirtualView* view() const { return _view; }

    // Plays the channel at that position of the list shown.
    void open(int index);
    // The plain player, with the playlist's password put back in the address.
    QCoro::Task<void> openPlain(Channel channel);

private:
    QCoro::Task<void> load();

    kit::state::ProviderContainer& _container;
    QString _categoryId;
    CategoryType _type;
    kit::ui::VirtualView* _view;
    QList<Channel> _channels;
};
