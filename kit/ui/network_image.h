#pragma once

// Images from network addresses: posters, covers and channel logos.
//
// ImageCache owns an on-disk cache of the downloaded bytes (QNetworkDiskCache
// in the application's cache folder) and a bounded memory cache of decoded
// images, so a card recycled in a grid shows an image it showed before without
// a request. Downloads go through the HTTP client's transfer layer, with its
// low-speed limit and a picture's own body cap. NetworkImage is the view: it
// loads its address, shows a loading state, the image scaled to fit or to
// cover, and a fallback for an empty address or a failure. Rebinding it to
// another address or destroying it cancels the request still running.
//
//   auto* poster = new kit::ui::NetworkImage(card);
//   poster->setFit(kit::ui::ImageFit::Cover);
//   poster->setCornerRadius(8);
//   poster->setLoadingSpinner(true);
//   poster->setFallbackIcon(kit::ui::Icon::Movie, 40, kit::ui::withOpacity(Qt::white, 0.24));
//   poster->setUrl(movie.streamIcon);         // in the grid's binder
//
//   co_await kit::ui::clearImageCache();       // "Clear Poster Cache"

#include <QCache>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <stdexcept>

#include "kit/ui/icons.h"

class QNetworkDiskCache;

namespace kit::net {
class Transfer;
}

namespace kit::ui {

enum class ImageFit {
    Contain,  // the whole image inside the view, centred
    Cover,    // the view filled, the overflow cropped evenly
};

// A cached file that could not be removed.
class ImageCacheError : public std::runtime_error {
public:
    ImageCacheError() : std::runtime_error("The image cache could not be emptied") {}
};

class ImageCache : public QObject {
    Q_OBJECT

public:
    // A poster is some tens of KiB; a body past this is not a picture.
    static constexpr qint64 kMaxImageBytes = qint64(16) << 20;

    // Downloaded bytes are kept in `directory` (created when needed).
    explicit ImageCache(const QString& directory, QObject* parent = nullptr);

    // "images" in the per-user cache folder (QStandardPaths::CacheLocation).
    static QString defaultDirectory();
    // The process-wide cache, opened on defaultDirectory() at first use.
    static ImageCache& instance();
    // Points the process-wide cache at another folder (tests, tools) and
    // returns it; references taken earlier stay valid.
    static ImageCache& openInstance(const QString& directory);

    QString directory() const;
    QNetworkDiskCache& disk() { return *_disk; }

    // Empties the disk cache and the decoded images in memory. The files are
    // removed on the background worker; throws ImageCacheError when some
    // remain.
    QCoro::Task<> clear();
    // Bytes the disk cache holds now.
    qint64 diskCacheSize() const;

    struct Decoded {
        QImage image;
        // Decoded smaller than the original; a larger view needs it again.
        bool reduced = false;
    };
    std::optional<Decoded> cachedImage(const QString& key) const;
    void storeImage(const QString& key, const Decoded& decoded);
    // Keeps downloaded bytes on disk for the address.
    void storeDownload(const QUrl& url, const QByteArray& bytes);

private:
    void openDisk(const QString& directory);

    QNetworkDiskCache* _disk = nullptr;  // a child
    QCache<QString, Decoded> _memory;
};

// Empties the process-wide image cache (see ImageCache::clear).
QCoro::Task<> clearImageCache();

class NetworkImage : public QWidget {
    Q_OBJECT

public:
    enum class State {
        Empty,    // no address: the fallback
        Loading,  // request or decoding running
        Ready,    // the image is shown
        Failed,   // the request or the decoding failed: the fallback
    };
    Q_ENUM(State)

    using Painter = std::function<void(QPainter& painter, const QRectF& rect)>;

    explicit NetworkImage(QWidget* parent = nullptr);
    ~NetworkImage() override;

    // The process-wide cache unless set. Set it before the first address.
    void setCache(ImageCache* cache);
    // Whether downloaded bytes go through the disk cache (they are read from
    // it even when stale); true by default. Decoded images are kept in
    // memory either way.
    void setDiskCacheEnabled(bool enabled) { _diskCache = enabled; }

    // Starts loading, cancelling the previous address's request. The same
    // address again keeps what is shown.
    void setUrl(const QString& url);
    QString url() const { return _url; }

    void setFit(ImageFit fit);
    ImageFit fit() const { return _fit; }
    // Rounds the image's corners (and the fallback's clip).
    void setCornerRadius(qreal radius);
    // A small cyan spinner while loading; nothing by default.
    void setLoadingSpinner(bool enabled);
    // Painted for an empty address or a failure; nothing by default.
    void setFallbackPainter(Painter painter);
    // The fallback as an icon glyph centred in the view.
    void setFallbackIcon(Icon icon, qreal pixelSize, const QColor& color);

    State state() const { return _state; }
    QImage image() const { return _image; }

signals:
    void stateChanged(kit::ui::NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ImageCache& cache() const;
    void load();
    void request(const QUrl& address);
    void cancel();
    void fail();
    void onDownloaded(kit::net::Transfer* transfer);
    void decode(const QByteArray& bytes);
    void forgetStored();
    void onDecoded(quint64 generation, const ImageCache::Decoded& decoded);
    void setState(State state);
    void updateSpinner();
    void paintImage(QPainter& painter, const QRectF& box) const;
    QSize targetSize() const;
    bool needsLargerImage(const ImageCache::Decoded& decoded) const;

    ImageCache* _cache = nullptr;
    bool _diskCache = true;
    QString _url;
    ImageFit _fit = ImageFit::Contain;
    qreal _cornerRadius = 0;
    bool _spinner = false;
    Painter _fallback;
    State _state = State::Empty;
    QImage _image;
    bool _reduced = false;
    // Fetching a sharper copy while the current image stays shown.
    bool _refreshing = false;
    QPointer<kit::net::Transfer> _transfer;
    // Bumped by every new load; stale replies and decodings are dropped.
    quint64 _generation = 0;
    QVariantAnimation _spin;
};

}  // namespace kit::ui
