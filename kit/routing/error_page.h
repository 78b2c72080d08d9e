#pragma once

#include "kit/routing/router.h"

class QWidget;

namespace kit::routing {

// The page shown for a location that matches no route: what went wrong and
// one focused "Go to home" button that goes to "/".
QWidget* builtInErrorPage(const RouteMatch& match);

}  // namespace kit::routing
