/*
 * Loads images for NetworkImage widgets through a shared ImageCache with two levels: a QCache of
 * decoded images keyed by URL and costed in kilobytes, and a QNetworkDiskCache of downloaded bytes
 * in a private folder. load tries the memory cache; request then reads a local file or a stored
 * copy, or starts a Transfer; decode runs decodeImage on a QtConcurrent worker and returns to
 * onDecoded on the widget's thread. A generation counter, raised by each load and each resize
 * refresh, lets onDecoded drop stale results. When the widget outgrows a reduced decode,
 * resizeEvent decodes again while the current image stays shown.
 */
#include "kit/ui/network_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QtConcurrent>
#include <algorithm>
#include <memory>

#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/net/transfer.h"
#include "kit/storage/private_files.h"
#include "kit/ui/theme.h"

namespace kit::ui {

namespace {

const kit::Log imageLog("images");

// Posters are some tens of kilobytes: room for several thousand.
constexpr qint64 diskCacheBytes = 200LL * 1024 * 1024;
// Decoded images kept for recycled grid cards, in kilobytes.
constexpr int memoryCacheKilobytes = 64 * 1024;

// Cover fills the box and crops, so the decode must cover the box by expanding; any other fit
// keeps the whole image inside it.
Qt::AspectRatioMode aspectMode(ImageFit fit) {
    return fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
}

// Runs on the background worker. Large images are decoded at the size they
// are shown at, which is faster and keeps the memory cache small.
ImageCache::Decoded decodeImage(const QByteArray& bytes, QSize target, ImageFit fit) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    ImageCache::Decoded decoded;
    const QSize original = reader.size();
    // Example: a 2000x3000 poster for a 200x300 box with Cover scales to 200x300; both sides are
    // smaller, so the reader decodes at that size and marks it reduced. An image already no larger
    // than the box, or whose size the reader cannot tell, is read at full size.
    if (original.isValid() && !target.isEmpty()) {
        const QSize wanted = original.scaled(target, aspectMode(fit));
        if (wanted.width() < original.width() && wanted.height() < original.height()) {
            reader.setScaledSize(wanted);
            decoded.reduced = true;
        }
    }
    decoded.image = reader.read();
    // Undecodable bytes give an empty Decoded, whose null image onDecoded treats as failure.
    if (decoded.image.isNull()) return {};
    // Every cached image ends in one of two 32-bit formats, premultiplied only when it has an
    // alpha channel.
    const QImage::Format format = decoded.image.hasAlphaChannel()
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    if (decoded.image.format() != format) decoded.image.convertTo(format);
    return decoded;
}

// Runs on the background worker: removes the cached files under the folder.
void removeCachedFiles(const QString& directory) {
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) QFile::remove(it.next());
}

// The pictures show what the user browses: the cache's folder and the ones
// the disk cache lays out in it (made as it opens) are the user's alone, like
// its files.
void keepPrivate(const QString& directory) {
    QString problem;
    if (!kit::storage::ensurePrivateFolder(directory, &problem)) imageLog.warning(problem);
    QDirIterator it(directory, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!kit::storage::ensurePrivateFolder(it.next(), &problem)) imageLog.warning(problem);
    }
}

}  // namespace

ImageCache::ImageCache(const QString& directory, QObject* parent) : QObject(parent) {
    // The cost unit is kilobytes, as in storeImage, so the limit is 64 MiB of decoded pixels.
    _memory.setMaxCost(memoryCacheKilobytes);
    openDisk(directory);
}

void ImageCache::openDisk(const QString& directory) {
    delete _disk;
    _disk = new QNetworkDiskCache(this);
    _disk->setCacheDirectory(directory);
    keepPrivate(directory);
    _disk->setMaximumCacheSize(diskCacheBytes);
    _memory.clear();
}

QString ImageCache::defaultDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("images"));
}

namespace {

// A QPointer, so the slot turns null once the application object deletes the cache, and a later
// instance() call builds a new one.
QPointer<ImageCache>& instanceSlot() {
    static QPointer<ImageCache> slot;
    return slot;
}

}  // namespace

ImageCache& ImageCache::instance() {
    auto& slot = instanceSlot();
    // Owned by the application object, so it goes before the event loop's thread data.
    if (!slot) slot = new ImageCache(defaultDirectory(), QCoreApplication::instance());
    return *slot;
}

ImageCache& ImageCache::openInstance(const QString& directory) {
    ImageCache& cache = instance();
    // Re-points the single instance, so widgets using the default cache follow the new folder.
    cache.openDisk(directory);
    return cache;
}

QString ImageCache::directory() const {
    return _disk->cacheDirectory();
}

qint64 ImageCache::diskCacheSize() const {
    return _disk->cacheSize();
}

QCoro::Task<> ImageCache::clear() {
    _memory.clear();
    // The coroutine resumes after the background removal; if the cache was deleted meanwhile, self
    // is null and nothing more is touched.
    QPointer<ImageCache> self(this);
    auto removal =
        kit::runInBackground([directory = directory()] { removeCachedFiles(directory); });
    co_await std::move(removal);
    if (!self) co_return;
    // Resets the disk cache's own bookkeeping and removes what was stored
    // while the files were being removed.
    _disk->clear();
    // A size above zero after clear means files remained; the awaiting caller receives
    // ImageCacheError.
    if (_disk->cacheSize() > 0) throw ImageCacheError();
}

std::optional<ImageCache::Decoded> ImageCache::cachedImage(const QString& key) const {
    if (const Decoded* decoded = _memory.object(key)) return *decoded;
    return std::nullopt;
}

void ImageCache::storeDownload(const QUrl& url, const QByteArray& bytes) {
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    if (QIODevice* file = _disk->prepare(meta)) {
        file->write(bytes);
        _disk->insert(file);
    }
}

void ImageCache::storeImage(const QString& key, const Decoded& decoded) {
    // Cost is the pixel data in kilobytes, at least 1: a 400x600 RGB32 image is 960000 bytes, so
    // 937. An image costing more than the whole cache is skipped before a copy is allocated.
    const qint64 kilobytes = std::max<qint64>(1, decoded.image.sizeInBytes() / 1024);
    if (kilobytes > _memory.maxCost()) return;
    _memory.insert(key, new Decoded(decoded), static_cast<int>(kilobytes));
}

QCoro::Task<> clearImageCache() {
    auto clearing = ImageCache::instance().clear();
    co_await std::move(clearing);
}

NetworkImage::NetworkImage(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to whatever lies beneath, so the image never takes clicks from the
    // card it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin.setStartValue(0.0);
    _spin.setEndValue(360.0);
    _spin.setDuration(1000);
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

NetworkImage::~NetworkImage() {
    cancel();
}

void NetworkImage::setCache(ImageCache* cache) {
    _cache = cache;
}

ImageCache& NetworkImage::cache() const {
    return _cache ? *_cache : ImageCache::instance();
}

void NetworkImage::setUrl(const QString& url) {
    // The same URL reloads only from Empty; in Loading, Ready or Failed it is left alone.
    if (url == _url && _state != State::Empty) return;
    _url = url;
    load();
}

void NetworkImage::setFit(ImageFit fit) {
    _fit = fit;
    update();
}

void NetworkImage::setCornerRadius(qreal radius) {
    _cornerRadius = radius;
    update();
}

void NetworkImage::setLoadingSpinner(bool enabled) {
    _spinner = enabled;
    updateSpinner();
    update();
}

void NetworkImage::setFallbackPainter(Painter painter) {
    _fallback = std::move(painter);
    update();
}

void NetworkImage::setFallbackIcon(Icon icon, qreal pixelSize, const QColor& color) {
    setFallbackPainter([icon, pixelSize, color](QPainter& painter, const QRectF& rect) {
        paintIcon(painter, rect, icon, pixelSize, color);
    });
}

void NetworkImage::load() {
    // Each load abandons the running download and raises the generation, so decodes still running
    // for the previous URL are ignored when they finish.
    cancel();
    ++_generation;
    _refreshing = false;
    _image = {};
    _reduced = false;
    update();
    if (_url.isEmpty()) {
        setState(State::Empty);
        return;
    }
    // A memory hit decoded smaller than the widget now needs is not used; the image is fetched and
    // decoded again at the larger size.
    if (const auto hit = cache().cachedImage(_url); hit && !needsLargerImage(*hit)) {
        _image = hit->image;
        _reduced = hit->reduced;
        setState(State::Ready);
        return;
    }
    const QUrl address(_url);
    // A URL without a scheme, such as a bare path, fails at once without a request.
    if (!address.isValid() || address.scheme().isEmpty()) {
        setState(State::Failed);
        return;
    }
    request(address);
    setState(State::Loading);
}

void NetworkImage::request(const QUrl& address) {
    if (address.isLocalFile()) {
        // The logos of a playlist on this machine: read where they are.
        QFile file(address.toLocalFile());
        // An unreadable file or one over the limit decodes as empty bytes and so ends in the
        // failed state.
        const bool readable =
            file.open(QIODevice::ReadOnly) && file.size() <= ImageCache::kMaxImageBytes;
        decode(readable ? file.readAll() : QByteArray());
        return;
    }
    if (_diskCache) {
        // A stored copy is used however old it is: posters do not change,
        // and a request that revalidates would cost as much as a download.
        const std::unique_ptr<QIODevice> stored(cache().disk().data(address));
        if (stored) {
            decode(stored->readAll());
            return;
        }
    }
    kit::net::HttpClient::Options options;
    options.maxBodyBytes = ImageCache::kMaxImageBytes;
    auto* transfer = new kit::net::Transfer({.url = address, .options = options}, this);
    _transfer = transfer;
    connect(transfer, &kit::net::Transfer::finished, this,
            [this, transfer] { onDownloaded(transfer); });
}

void NetworkImage::cancel() {
    // Destroying a transfer abandons it; one that has ended is already
    // let go of (see onDownloaded), so nothing is stopped twice.
    delete _transfer.data();
}

void NetworkImage::onDownloaded(kit::net::Transfer* transfer) {
    if (transfer != _transfer) return;
    _transfer = nullptr;
    transfer->deleteLater();
    kit::net::HttpResponse response;
    try {
        response = transfer->takeResponse();
    } catch (const kit::net::HttpError&) {
        fail();
        return;
    }
    // Only 2xx responses are used; the body of any other status is neither cached nor decoded.
    if (response.status < 200 || response.status > 299) {
        fail();
        return;
    }
    // Stored before decoding; bytes that then fail to decode are removed again by forgetStored.
    if (_diskCache) cache().storeDownload(transfer->url(), response.body);
    decode(response.body);
}

void NetworkImage::decode(const QByteArray& bytes) {
    const quint64 generation = _generation;
    auto* watcher = new QFutureWatcher<ImageCache::Decoded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        onDecoded(generation, watcher->result());
    });
    // The bytes, the target size and the fit are copied into the task, so later changes to the
    // widget do not affect this decode.
    watcher->setFuture(QtConcurrent::run(decodeImage, bytes, targetSize(), _fit));
}

void NetworkImage::forgetStored() {
    cache().disk().remove(QUrl(_url));
}

void NetworkImage::onDecoded(quint64 generation, const ImageCache::Decoded& decoded) {
    if (generation != _generation) return;  // rebound meanwhile
    if (decoded.image.isNull()) {
        // Not an image: never served again from the disk.
        forgetStored();
        fail();
        return;
    }
    _refreshing = false;
    cache().storeImage(_url, decoded);
    _image = decoded.image;
    _reduced = decoded.reduced;
    update();
    setState(State::Ready);
}

void NetworkImage::fail() {
    // A sharper copy for a grown view failed: the one shown stays.
    if (_refreshing) {
        _refreshing = false;
        return;
    }
    _image = {};
    setState(State::Failed);
}

void NetworkImage::setState(State state) {
    if (state == _state) return;
    _state = state;
    updateSpinner();
    update();
    emit stateChanged(state);
}

void NetworkImage::updateSpinner() {
    // Runs only while loading, enabled and visible; showEvent and hideEvent call this again so a
    // hidden widget stops animating.
    const bool run = _spinner && _state == State::Loading && isVisible();
    if (run && _spin.state() != QAbstractAnimation::Running) {
        _spin.start();
    } else if (!run && _spin.state() == QAbstractAnimation::Running) {
        _spin.stop();
    }
}

QSize NetworkImage::targetSize() const {
    // In device pixels: a 100x150 widget at ratio 2 asks for a 200x300 decode.
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

bool NetworkImage::needsLargerImage(const ImageCache::Decoded& decoded) const {
    if (!decoded.reduced) return false;
    const QSize target = targetSize();
    if (target.isEmpty()) return false;
    // Drawn larger than decoded: it would look soft.
    return decoded.image.size().scaled(target, aspectMode(_fit)).width() >
           decoded.image.width() + 1;
}

void NetworkImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, _cornerRadius, _cornerRadius);
        painter.setClipPath(clip);
    }
    if (!_image.isNull()) {
        paintImage(painter, box);
    } else if (_state == State::Loading) {
        if (_spinner) {
            // The ring's side is the box's shorter side less 4, kept between 4 and 20: a 100x60
            // box gives 20, a 10x10 box gives 6.
            const qreal side = std::clamp(std::min(box.width(), box.height()) - 4, 4.0, 20.0);
            QRectF ring(QPointF(), QSizeF(side, side));
            ring.moveCenter(box.center());
            QPen pen(QColor(theme::focusCyan), 2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // QPainter angles are in sixteenths of a degree and run counter-clockwise, so the
            // negated value turns the 270-degree arc clockwise.
            const int start = -qRound(_spin.currentValue().toReal() * 16);
            painter.drawArc(ring.adjusted(1, 1, -1, -1), start, 270 * 16);
        }
    } else if (_fallback) {
        _fallback(painter, box);
    }
}

void NetworkImage::paintImage(QPainter& painter, const QRectF& box) const {
    const QSizeF size = _image.size();
    if (size.isEmpty() || box.isEmpty()) return;
    if (_fit == ImageFit::Cover) {
        // The larger scale fills the box, and the source is the centred part of the image that
        // fits. Example: a 400x400 image in a 200x100 box scales by 0.5 and shows a 400x200 source
        // starting at y 100.
        const qreal scale = std::max(box.width() / size.width(), box.height() / size.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF source(
            QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2),
            shown);
        painter.drawImage(box, _image, source);
    } else {
        // The smaller scale keeps the whole image inside, centred, leaving the rest of the box
        // unpainted.
        const qreal scale = std::min(box.width() / size.width(), box.height() / size.height());
        QRectF target(QPointF(), size * scale);
        target.moveCenter(box.center());
        painter.drawImage(target, _image);
    }
}

void NetworkImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Decoded for a smaller size than the view has now: decode again (from
    // the cache), keeping the current image until then.
    if (_state == State::Ready && !_transfer && !_refreshing &&
        needsLargerImage({_image, _reduced})) {
        // Raising the generation drops any older decode; _refreshing makes a failed refetch keep
        // the current image (see fail).
        ++_generation;
        _refreshing = true;
        request(QUrl(_url));
    }
}

void NetworkImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinner();
}

void NetworkImage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinner();
}

}  // namespace kit::ui
