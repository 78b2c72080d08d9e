#pragma once

// What the runtime gives the application code (data/app.so): its view, the
// asset folder and the message channels to the plugin modules.

#include "runtime/include/tavrin_message_channel.h"

#include <QString>

#include <functional>

class QWidget;

namespace tavrin::runtime {

// The runtime's view inside the host window; nullptr while no view exists
// (for example in tests that run the application code without a host).
TAVRIN_RUNTIME_CXX_EXPORT QWidget* rootView();

// Puts the application's root widget into the view, which takes ownership
// and keeps it filling the view. The first frame is drawn from here on; until
// then the host keeps its window hidden. Without a view the widget is deleted.
TAVRIN_RUNTIME_CXX_EXPORT void runApp(QWidget* root);

// Runs the action on the UI thread once the view has drawn its first frame
// (on the next turn of the event loop when it has already), for work that
// the first screen does not need. Without a view it runs on the next turn.
TAVRIN_RUNTIME_CXX_EXPORT void afterFirstFrame(std::function<void()> action);

// The absolute path of a file in the runtime's asset folder, such as
// "images/logo_transparent.png"; empty while no engine exists.
TAVRIN_RUNTIME_CXX_EXPORT QString assetPath(const QString& relativePath);

}  // namespace tavrin::runtime
