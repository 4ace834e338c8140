#pragma once

#include <string>

#include "support/dice.h"
#include "support/settings.h"

namespace rizid::test {

// A pattern that SetGopPattern accepts.
std::string random_gop_pattern(Dice& dice);

// Anything that Open accepts, sensible or not; the larger the pictures, the fewer.
Settings random_settings(Dice& dice);

}  // namespace rizid::test
