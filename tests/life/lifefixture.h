#pragma once

// The species screens run on the same navigator fixture as the first-run screens.
#include "../onboarding/onboardingfixture.h"

namespace testing {
using LifeFixture = OnboardingFixture;
} // namespace testing
