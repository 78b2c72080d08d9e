#pragma once

class QApplication;

namespace tavrin::runtime {

// The process's one widgets application object, created on first use (or the
// one the process made itself, e.g. a test program). nullptr when the
// process already has an application object of another kind.
QApplication* ensureApplication();

}  // namespace tavrin::runtime
