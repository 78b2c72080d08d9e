#pragma once

// The provider sends series categories in the shape of movie categories, and
// they are read the same way.

#include "app/models/vod_category.h"

using SeriesCategory = VodCategory;
