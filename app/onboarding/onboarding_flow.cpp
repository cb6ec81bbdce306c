#include "app/onboarding/onboarding_flow.h"

// The interface has no code of its own; this file gives it its meta-object.
