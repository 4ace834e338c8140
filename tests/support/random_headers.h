#pragma once

#include "support/dice.h"
#include "support/foreign_headers.h"

namespace rizid::test {

// Parameter sets that an import must accept and that can carry `settings`, often only just.
HeaderBytes random_foreign_headers(Dice& dice, const Settings& settings);

}  // namespace rizid::test
