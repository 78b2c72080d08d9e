/*
 * Tests the network image view and the image cache behind it against a fake server, a listener
 * that never answers, and local files. The tests check the Empty, Loading, Ready and Failed
 * states, the contain and cover fits, caching in memory and on disk with owner-only permissions,
 * and cancelling requests on rebinding and destruction. They also check decoding at the shown size
 * and clearing the cache. Each test gets a fake server, a temporary folder and a cache rooted
 * there. Views get a green fallback painter, so a failure shows as green pixels, distinct from the
 * red and blue test images.
 */
#include "kit/ui/network_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "tests/support/fake_panel.h"
#include "tests/support/raw_listener.h"
#include "tests/support/run_task.h"

namespace kit::ui {
namespace {

using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

// Pure colours, so pixel checks compare exact values against images stored in RGB32.
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);
const QColor green(0, 255, 0);

// A PNG whose left half is `left` and right half `right`.
std::string png(QSize size, QColor left, QColor right) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    // For an odd width the right half takes the extra column: its width is the full width minus
    // the floored left width, e.g. 5 gives 2 and 3.
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string png(QSize size, QColor color) {
    return png(size, color, color);
}

FakePanel::Reply pngReply(std::string bytes) {
    return FakePanel::text(std::move(bytes), "image/png");
}

// Counts regular files, hidden ones included, in every subfolder; folders themselves are not
// counted.
int filesUnder(const QString& directory) {
    int count = 0;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QColor pixel(QWidget& view, QPoint at) {
    // Renders the widget into a pixmap and reads one pixel, so the checks see what the view
    // actually paints.
    return view.grab().toImage().pixelColor(at);
}

// A picture server that takes requests and never answers; a cancelled
// request shows as the connection closed from the client's side.
struct SilentServer {
    QString address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(listener.port()) + QLatin1String(path);
    }
    RawListener listener{RawListener::Mode::NeverRead};
};

class NetworkImageTest : public ::testing::Test {
protected:
    std::unique_ptr<NetworkImage> makeView(ImageCache& cache, QSize size = QSize(100, 100)) {
        auto view = std::make_unique<NetworkImage>();
        view->setCache(&cache);
        view->resize(size);
        // Green differs from every image colour, so a green centre pixel means the fallback was
        // drawn.
        view->setFallbackPainter([](QPainter& p, const QRectF& r) { p.fillRect(r, green); });
        return view;
    }
    QString address(const char* path) const { return panel.url() + QString::fromLatin1(path); }
    bool waitForState(NetworkImage& view, NetworkImage::State state) {
        // Returns waitUntil's result, which the tests assert on.
        return waitUntil([&] { return view.state() == state; });
    }

    FakePanel panel;
    QTemporaryDir dir;
    // Declared after dir because members are initialised in declaration order, so the folder
    // exists when the cache is built on it.
    ImageCache cache{dir.path()};
};

TEST_F(NetworkImageTest, LoadsAndShowsTheImage) {
    panel.route("/red.png", pngReply(png(QSize(40, 40), red)));
    auto view = makeView(cache);
    QSignalSpy states(view.get(), &NetworkImage::stateChanged);
    view->setUrl(address("/red.png"));
    // The state is already Loading right after setUrl, before any turn of the event loop.
    EXPECT_EQ(view->state(), NetworkImage::State::Loading);
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
    EXPECT_EQ(pixel(*view, QPoint(50, 50)), red);
    // Exactly two changes, Loading and then Ready.
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(0).at(0).value<NetworkImage::State>(), NetworkImage::State::Loading);
    EXPECT_EQ(panel.requests("/red.png").size(), 1u);
}

TEST_F(NetworkImageTest, ShowsALocalFileAndNothingForAMissingOne) {
    QTemporaryDir files;
    const QString logo = files.filePath("logo.png");
    {
        QFile out(logo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(png(QSize(40, 40), red)));
    }
    auto view = makeView(cache);
    // A file URL loads without the server.
    view->setUrl(QUrl::fromLocalFile(logo).toString());
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
    EXPECT_EQ(pixel(*view, QPoint(50, 50)), red);

    view->setUrl(QUrl::fromLocalFile(logo + ".gone").toString());
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Failed));
    // The missing file fails, and the fallback's green is painted over the earlier red.
    EXPECT_EQ(pixel(*view, QPoint(50, 50)), green);
}

TEST_F(NetworkImageTest, ContainShowsTheWholeImageAndCoverFillsTheView) {
    // 2:1, red left, blue right, in a square view.
    panel.route("/wide.png", pngReply(png(QSize(200, 100), red, blue)));
    // Contain scales the 200 by 100 image to 100 by 50 in the square view; the band rows above and
    // below hold points (25,10) and (75,90).
    auto contain = makeView(cache);
    contain->setFit(ImageFit::Contain);
    contain->setUrl(address("/wide.png"));
    ASSERT_TRUE(waitForState(*contain, NetworkImage::State::Ready));
    EXPECT_EQ(pixel(*contain, QPoint(5, 50)), red);
    EXPECT_EQ(pixel(*contain, QPoint(95, 50)), blue);
    // Bands above and below the image.
    EXPECT_NE(pixel(*contain, QPoint(25, 10)), red);
    EXPECT_NE(pixel(*contain, QPoint(75, 90)), blue);

    // Cover scales the image to 200 by 100 and centres it, so the view shows columns 50 to 150 of
    // the 200: red on the left half, blue on the right.
    auto cover = makeView(cache);
    cover->setFit(ImageFit::Cover);
    cover->setUrl(address("/wide.png"));
    ASSERT_TRUE(waitForState(*cover, NetworkImage::State::Ready));
    // The middle half of the image fills the whole view.
    EXPECT_EQ(pixel(*cover, QPoint(25, 3)), red);
    EXPECT_EQ(pixel(*cover, QPoint(25, 97)), red);
    EXPECT_EQ(pixel(*cover, QPoint(75, 3)), blue);
    EXPECT_EQ(pixel(*cover, QPoint(75, 97)), blue);
}

TEST_F(NetworkImageTest, SecondLoadComesFromTheDiskCache) {
    panel.route("/poster.png", pngReply(png(QSize(40, 60), blue)));
    auto first = makeView(cache);
    first->setUrl(address("/poster.png"));
    ASSERT_TRUE(waitForState(*first, NetworkImage::State::Ready));
    ASSERT_EQ(panel.requests("/poster.png").size(), 1u);
    EXPECT_GT(filesUnder(dir.path()), 0);

    // Another view on the same cache (a recycled grid card): shown at once.
    auto again = makeView(cache);
    again->setUrl(address("/poster.png"));
    // The memory cache answers synchronously, so the view is Ready without waiting.
    EXPECT_EQ(again->state(), NetworkImage::State::Ready);

    // A new process's cache on the same folder has nothing in memory: the
    // bytes come from disk, the server sees no second request.
    ImageCache reopened(dir.path());
    auto second = makeView(reopened);
    second->setUrl(address("/poster.png"));
    ASSERT_TRUE(waitForState(*second, NetworkImage::State::Ready));
    EXPECT_EQ(pixel(*second, QPoint(50, 50)), blue);
    // Still one request: the reopened cache read the bytes from the folder.
    EXPECT_EQ(panel.requests("/poster.png").size(), 1u);
}

// Folder and file modes under `directory` (itself included) that are not
// the user's alone, as "path mode" lines.
QStringList sharedEntries(const QString& directory) {
    QStringList shared;
    const auto check = [&](const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
        // Keeps the permission bits together with the setuid, setgid and sticky bits. Folders must
        // be exactly 0700 and files 0600; anything else is listed in octal, e.g. a 0755 folder
        // gives "path 755". Entries that stat cannot read are skipped.
        const mode_t mode = st.st_mode & 07777;
        if (mode != (S_ISDIR(st.st_mode) ? 0700u : 0600u))
            shared.append(path + QStringLiteral(" %1").arg(mode, 0, 8));
    };
    check(directory);
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) check(it.next());
    return shared;
}

TEST_F(NetworkImageTest, TheDiskCacheIsTheUsersAloneAlsoWhereAnEarlierStartLeftItReadable) {
    // The usual umask of a desktop session, under which a plain folder is 0755.
    struct UsualUmask {
        ~UsualUmask() { ::umask(saved); }
        mode_t saved = ::umask(022);
    } const umask;
    panel.route("/poster.png", pngReply(png(QSize(40, 60), blue)));
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("cache/images"));
    const auto showIn = [&](ImageCache& cache) {
        auto view = makeView(cache);
        view->setUrl(address("/poster.png"));
        return waitForState(*view, NetworkImage::State::Ready);
    };
    {
        ImageCache fresh(folder);
        ASSERT_TRUE(showIn(fresh));
        EXPECT_GT(filesUnder(folder), 0);
        // A cache created fresh under that umask must already leave everything owner-only.
        EXPECT_EQ(sharedEntries(folder), QStringList());
    }
    // Loosens every folder to 0755, as an earlier start may have left them. Opening a new cache on
    // the folder must bring them back to 0700, which the final check confirms; files are left as
    // they were.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ImageCache reopened(folder);
    EXPECT_EQ(sharedEntries(folder), QStringList());
}

TEST_F(NetworkImageTest, WithoutDiskCacheEveryNewCacheFetchesAgain) {
    panel.route("/logo.png", pngReply(png(QSize(40, 40), red)));
    for (int round = 1; round <= 2; ++round) {
        // A fresh cache each round has an empty memory, and with the disk cache off, round n makes
        // the server's request count n.
        ImageCache fresh(dir.path());
        auto view = makeView(fresh);
        view->setDiskCacheEnabled(false);
        view->setUrl(address("/logo.png"));
        ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
        EXPECT_EQ(panel.requests("/logo.png").size(), static_cast<size_t>(round));
    }
    // With the disk cache off, nothing was written to the folder.
    EXPECT_EQ(filesUnder(dir.path()), 0);
}

TEST_F(NetworkImageTest, EmptyAddressOrFailureShowsTheFallback) {
    panel.route("/missing.png", FakePanel::status(404));
    panel.route("/broken.png", pngReply("this is not an image"));
    panel.route("/server-error.png", FakePanel::status(500));
    // Past the picture cap: a server that never stops sending.
    panel.route("/endless.png", pngReply(png(QSize(40, 40), red)).endless());
    QString refused;
    {
        // This server is destroyed at the end of the block, leaving an address where nothing
        // listens.
        FakePanel closed;
        refused = closed.url() + "/gone.png";
    }
    struct Case {
        const char* name;
        QString url;
        NetworkImage::State state;
    };
    const std::vector<Case> cases = {
        {"empty address", QString(), NetworkImage::State::Empty},
        {"not found", address("/missing.png"), NetworkImage::State::Failed},
        {"server error", address("/server-error.png"), NetworkImage::State::Failed},
        {"undecodable bytes", address("/broken.png"), NetworkImage::State::Failed},
        {"endless body", address("/endless.png"), NetworkImage::State::Failed},
        {"connection refused", refused, NetworkImage::State::Failed},
        {"no scheme", QStringLiteral("logo.png"), NetworkImage::State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView(cache);
        view->setUrl(c.url);
        ASSERT_TRUE(waitForState(*view, c.state));
        // No case leaves an image behind, and each one paints the fallback.
        EXPECT_TRUE(view->image().isNull());
        EXPECT_EQ(pixel(*view, QPoint(50, 50)), green);
    }
    // A failure is not remembered as an image.
    EXPECT_EQ(filesUnder(dir.path()), 0);
}

TEST_F(NetworkImageTest, RebindingCancelsTheRunningRequest) {
    SilentServer slow;
    panel.route("/fast.png", pngReply(png(QSize(40, 40), red)));
    auto view = makeView(cache);
    // With the spinner on, a loading view paints something other than the green fallback.
    view->setLoadingSpinner(true);
    view->setUrl(slow.address("/slow.png"));
    ASSERT_TRUE(waitUntil([&] { return slow.listener.accepted() == 1; }));
    // Loading: neither the fallback nor an image.
    EXPECT_EQ(view->state(), NetworkImage::State::Loading);
    EXPECT_NE(pixel(*view, QPoint(50, 50)), green);

    view->setUrl(address("/fast.png"));
    // hungUp() reaching 1 shows that the client closed the slow connection, i.e. rebinding
    // cancelled that request.
    EXPECT_TRUE(waitUntil([&] { return slow.listener.hungUp() == 1; }));
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
    EXPECT_EQ(pixel(*view, QPoint(50, 50)), red);
}

// A grid rebinds its cards whenever it likes, also while the view is still
// handling a failed request: that request is let go of once, and the new
// one is not taken for it.
TEST_F(NetworkImageTest, RebindingWhileAFailureIsReportedLeavesThatReplyAlone) {
    panel.route("/missing.png", FakePanel::status(404));
    panel.route("/fast.png", pngReply(png(QSize(40, 40), red)));
    QString refused;
    {
        FakePanel closed;
        refused = closed.url() + "/gone.png";
    }
    for (const auto& [name, url] : {std::pair{"not found", address("/missing.png")},
                                    std::pair{"connection refused", refused}}) {
        SCOPED_TRACE(name);
        auto view = makeView(cache);
        // Rebound from inside the failure's report, while the view is still
        // handling the request that failed.
        QObject::connect(view.get(), &NetworkImage::stateChanged, view.get(),
                         [&view, this](NetworkImage::State state) {
                             if (state == NetworkImage::State::Failed)
                                 view->setUrl(address("/fast.png"));
                         });
        view->setUrl(url);
        // Reaching Ready with red shows that the new request was not dropped as if it were the
        // failed one.
        ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
        EXPECT_EQ(pixel(*view, QPoint(50, 50)), red);
    }
}

TEST_F(NetworkImageTest, DestroyingTheViewCancelsItsRequest) {
    SilentServer slow;
    auto view = makeView(cache);
    view->setUrl(slow.address("/slow.png"));
    ASSERT_TRUE(waitUntil([&] { return slow.listener.accepted() == 1; }));
    // Destroying the view alone must close the pending connection.
    view.reset();
    EXPECT_TRUE(waitUntil([&] { return slow.listener.hungUp() == 1; }));
}

TEST_F(NetworkImageTest, DecodesAtTheShownSizeAndSharpensWhenTheViewGrows) {
    panel.route("/big.png", pngReply(png(QSize(1000, 500), red, blue)));
    auto view = makeView(cache, QSize(100, 100));
    view->show();  // a hidden widget gets its resize events only when shown
    view->setFit(ImageFit::Cover);
    view->setUrl(address("/big.png"));
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
    // Cover in 100 by 100 needs the 1000 by 500 image only at 200 by 100, so it is decoded at that
    // size, not at full size.
    EXPECT_EQ(view->image().size(), QSize(200, 100));

    QSignalSpy states(view.get(), &NetworkImage::stateChanged);
    view->resize(400, 400);
    // Growing to 400 by 400 triggers a new decode at 800 by 400; this waits for its height.
    ASSERT_TRUE(waitUntil([&] { return view->image().height() == 400; }));
    EXPECT_EQ(view->image().size(), QSize(800, 400));
    // The smaller image stayed shown meanwhile, and the bytes came from disk.
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(panel.requests("/big.png").size(), 1u);
}

TEST_F(NetworkImageTest, ClearImageCacheEmptiesDiskAndMemory) {
    // The views below are given no cache, and the size checks show that they use this shared
    // instance.
    ImageCache& shared = ImageCache::openInstance(dir.path());
    panel.route("/poster.png", pngReply(png(QSize(40, 60), blue)));
    auto view = std::make_unique<NetworkImage>();
    view->resize(100, 100);
    view->setUrl(address("/poster.png"));
    ASSERT_TRUE(waitForState(*view, NetworkImage::State::Ready));
    ASSERT_GT(shared.diskCacheSize(), 0);

    // runTask drives the clearing task to completion before the checks.
    kit::testing::runTask(clearImageCache());
    EXPECT_EQ(shared.diskCacheSize(), 0);
    EXPECT_EQ(filesUnder(dir.path()), 0);
    // Neither memory nor disk answers now: the next view asks the server.
    auto next = std::make_unique<NetworkImage>();
    next->resize(100, 100);
    next->setUrl(address("/poster.png"));
    // Loading right after setUrl shows that the memory cache was emptied too.
    EXPECT_EQ(next->state(), NetworkImage::State::Loading);
    ASSERT_TRUE(waitForState(*next, NetworkImage::State::Ready));
    EXPECT_EQ(panel.requests("/poster.png").size(), 2u);

    // Emptying an empty cache succeeds too.
    kit::testing::runTask(clearImageCache());
    // The second clear runs on an already empty cache and still leaves its size at zero.
    kit::testing::runTask(clearImageCache());
    EXPECT_EQ(shared.diskCacheSize(), 0);
}

}  // namespace
}  // namespace kit::ui
