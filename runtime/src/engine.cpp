/*
 * Checks a TavrinProject, resolves its paths against the program's folder, loads the application
 * library and finds its entry point; any failed check logs a reason and gives null. The
 * constructor keeps the arguments together with a null-terminated argv that points into them,
 * registers the fonts under the assets' fonts folder, and becomes the engine that current()
 * returns. attachView links the view's frameDrawn signal to the one-shot next-frame callback and
 * queues the entry point for the next event-loop turn, on the first call only. Registrars are made
 * per plugin name on demand, and destroying one removes the channel handlers it set.
 */
#include "runtime/src/engine.h"

#include "runtime/src/channel_registry.h"
#include "runtime/src/view.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <QtDebug>

#include <fontconfig/fontconfig.h>

#include <exception>

namespace tavrin::runtime {

namespace {

// Set by each engine's constructor. An engine's destructor clears it only while it still points at
// that engine, so destroying an older engine leaves a newer one current.
Engine* currentEngine = nullptr;

void logFailure(const QString& reason) {
    qWarning().noquote() << QStringLiteral("[runtime] The engine cannot start: %1").arg(reason);
}

// Relative project paths are relative to the program file, not to the
// working directory, so the program runs from wherever it is started.
QString resolvePath(const char* path) {
    // A null or empty path gives an empty string, which create reports as missing. For a program
    // in /opt/app/bin, "../share/assets" becomes /opt/app/share/assets once cleanPath folds the
    // "..".
    if (path == nullptr || *path == '\0') return {};
    const QString text = QString::fromUtf8(path);
    if (QDir::isAbsolutePath(text)) return QDir::cleanPath(text);
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text));
}

// Handlers set through a registrar are stored with the registrar's own address as their owner, so
// its destructor removes exactly those. view() reads the engine's view at each call, so it is null
// before attachView and after the view is destroyed, because _view is a QPointer.
class Registrar final : public PluginRegistrar {
public:
    Registrar(Engine& engine, QString name) : _engine(engine), _name(std::move(name)) {}
    ~Registrar() override { detail::removeMethodHandlersOf(this); }

    QString name() const override { return _name; }

    void setMethodHandler(const QString& channel, MethodHandler handler) override {
        detail::setMethodHandlerOf(this, channel, std::move(handler));
    }

    QWidget* view() const override { return _engine.view(); }

private:
    Engine& _engine;
    QString _name;
};

}  // namespace

// Reinterprets the handle as a PluginRegistrar address, so the handle must have been made from
// one.
PluginRegistrar* PluginRegistrar::fromHandle(TavrinPluginRegistrar* handle) {
    return reinterpret_cast<PluginRegistrar*>(handle);
}

std::unique_ptr<Engine> Engine::create(const TavrinProject& project) {
    // Checks run in order and stop at the first failure. The GPU and UI-thread settings accept
    // only their default values.
    if (project.gpuPreference != TAVRIN_GPU_PREFERENCE_DEFAULT) {
        logFailure(QStringLiteral("unknown GPU preference %1").arg(project.gpuPreference));
        return nullptr;
    }
    if (project.uiThreadPolicy != TAVRIN_UI_THREAD_POLICY_DEFAULT) {
        logFailure(QStringLiteral("unknown UI-thread policy %1").arg(project.uiThreadPolicy));
        return nullptr;
    }
    // A count of 0 with a null argv passes, since the copy loop then reads nothing.
    if (project.entryPointArgc < 0 || (project.entryPointArgc > 0 && project.entryPointArgv == nullptr)) {
        logFailure(QStringLiteral("the entry-point arguments are malformed"));
        return nullptr;
    }
    const QString assets = resolvePath(project.assetsPath);
    // When the path is empty, the log shows empty quotes.
    if (assets.isEmpty() || !QFileInfo(assets).isDir()) {
        logFailure(QStringLiteral("the asset folder \"%1\" does not exist").arg(assets));
        return nullptr;
    }
    const QString icuData = resolvePath(project.icuDataPath);
    if (icuData.isEmpty() || !QFileInfo(icuData).isFile()) {
        logFailure(QStringLiteral("the ICU data file \"%1\" does not exist").arg(icuData));
        return nullptr;
    }
    const QString libraryPath = resolvePath(project.appLibraryPath);
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile()) {
        logFailure(QStringLiteral("the application library \"%1\" does not exist").arg(libraryPath));
        return nullptr;
    }
    // Objects of the application (widgets, statics) may outlive the engine,
    // so the library is never unloaded.
    auto library = std::make_unique<QLibrary>(libraryPath);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        logFailure(QStringLiteral("the application library cannot be loaded: %1").arg(library->errorString()));
        return nullptr;
    }
    // A null or empty entryPoint falls back to TAVRIN_DEFAULT_ENTRY_POINT.
    const char* entryName = project.entryPoint != nullptr && *project.entryPoint != '\0'
                                ? project.entryPoint
                                : TAVRIN_DEFAULT_ENTRY_POINT;
    auto entry = reinterpret_cast<AppEntryPoint>(library->resolve(entryName));
    if (entry == nullptr) {
        logFailure(QStringLiteral("the application library \"%1\" has no entry point \"%2\"")
                       .arg(libraryPath, QString::fromUtf8(entryName)));
        return nullptr;
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < project.entryPointArgc; ++i) {
        const char* argument = project.entryPointArgv[i];
        // A null argument becomes an empty string rather than being dropped, so argc stays as the
        // project gave it.
        arguments.emplace_back(argument != nullptr ? argument : "");
    }
    // Uses plain new because the constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<Engine>(new Engine(QDir(assets), std::move(library), entry, std::move(arguments)));
}

Engine::Engine(QDir assets, std::unique_ptr<QLibrary> library, AppEntryPoint entry,
               std::vector<std::string> arguments)
    : _assets(std::move(assets)),
      _library(std::move(library)),
      _entry(entry),
      _arguments(std::move(arguments)) {
    // The _argv pointers point into the strings held by _arguments, so _arguments must never be
    // resized or edited. The trailing null follows the C argv convention.
    for (std::string& argument : _arguments) _argv.push_back(argument.data());
    _argv.push_back(nullptr);
    registerBundledFonts();
    currentEngine = this;
}

Engine::~Engine() {
    if (currentEngine == this) currentEngine = nullptr;
    // Registrars go first, so their handlers leave the channel table while the engine is still
    // whole. The library stays loaded because of its load hint.
    _registrars.clear();
    for (int id : _fontIds) QFontDatabase::removeApplicationFont(id);
}

Engine* Engine::current() { return currentEngine; }

// operator[] makes an empty slot on the first request and it is filled at once. The same name
// gives the same pointer for the engine's whole life.
PluginRegistrar* Engine::registrar(const QString& pluginName) {
    auto& slot = _registrars[pluginName];
    if (!slot) slot = std::make_unique<Registrar>(*this, pluginName);
    return slot.get();
}

// Replaces any earlier callback without calling it. Passing null cancels the pending callback.
void Engine::setNextFrameCallback(TavrinNextFrameCallback callback, void* userData) {
    _nextFrame = callback;
    _nextFrameUserData = userData;
}

void Engine::frameDrawn() {
    if (_nextFrame == nullptr) return;
    // One-shot: cleared before the call, so the callback may set a new one.
    const TavrinNextFrameCallback callback = std::exchange(_nextFrame, nullptr);
    callback(std::exchange(_nextFrameUserData, nullptr));
}

// Relative paths resolve under the asset folder. QDir returns an absolute path unchanged.
QString Engine::assetPath(const QString& relativePath) const { return _assets.absoluteFilePath(relativePath); }

// Each later call replaces _view and connects the new view, but the entry point is never queued
// again.
void Engine::attachView(View* view) {
    _view = view;
    connect(view, &View::frameDrawn, this, &Engine::frameDrawn);
    if (_entryStarted) return;
    _entryStarted = true;
    QTimer::singleShot(0, this, &Engine::runEntryPoint);
}

void Engine::runEntryPoint() {
    // Exceptions are caught here so they never leave the timer slot and unwind through Qt's event
    // loop.
    try {
        // argc leaves out the trailing null in _argv.
        _entry(static_cast<int>(_arguments.size()), _argv.data());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[runtime] The application's entry point failed: %1")
                                    .arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[runtime] The application's entry point failed");
    }
}

void Engine::registerBundledFonts() {
    // Searches assets/fonts and its subfolders for .ttf and .otf files. A missing folder yields no
    // files.
    QDirIterator it(_assets.filePath(QStringLiteral("fonts")), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const int id = QFontDatabase::addApplicationFont(file);
        // A negative id means Qt rejected the file. It is logged and skipped, so _fontIds holds
        // only ids that can be removed later.
        if (id < 0) {
            qWarning().noquote() << QStringLiteral("[runtime] Cannot load the font \"%1\"").arg(file);
            continue;
        }
        _fontIds.push_back(id);
    }
}

void Engine::reloadSystemFonts() {
    // Qt reads fontconfig's font list once; re-reading fontconfig's setup and
    // then changing the application fonts makes Qt build its list again.
    FcInitReinitialize();
    for (int id : _fontIds) QFontDatabase::removeApplicationFont(id);
    // Cleared before registering again, so the list holds only the new ids.
    _fontIds.clear();
    registerBundledFonts();
}

}  // namespace tavrin::runtime
