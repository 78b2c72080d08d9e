/*
 * Loads the library under std::call_once, from the first load() or from the preload thread; run()
 * asks QLibrary to resolve every symbol and never unload, lets the bind callback decide usability,
 * and marks the load ended either way.
 */
#include "kit/async/library_loader.h"

#include "kit/log/log.h"

namespace kit {

LibraryLoader::LibraryLoader(const char* logCategory, const QString& name, int version, Bind bind)
    : _logCategory(logCategory), _name(name), _version(version), _bind(std::move(bind)) {}

LibraryLoader::~LibraryLoader() {
    if (_preloader.joinable()) _preloader.join();
}

bool LibraryLoader::load() {
    // A concurrent caller blocks here until run() returns, so _usable is final when read.
    std::call_once(_loadOnce, [this] { run(); });
    return _usable;
}

void LibraryLoader::preload() {
    std::call_once(_preloadOnce, [this] { _preloader = std::thread([this] { load(); }); });
}

void LibraryLoader::warn(const QString& text) const {
    kit::Log(_logCategory).warning(QStringLiteral("lib%1 %2").arg(_name, text));
}

void LibraryLoader::run() {
    QLibrary library(_name, _version);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (library.load()) {
        _usable = _bind(*this, library);
    } else {
        warn(QStringLiteral("cannot be loaded: ") + library.errorString());
    }
    _ended = true;
}

}  // namespace kit
