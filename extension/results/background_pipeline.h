#pragma once

#include "extension/pipeline/mime_bridge.h"
#include "extension/results/background_translations.h"

namespace tolvane {

// The message pipeline as the background translations run it: detection on, the background
// time-out and a new translator over the given services' translation service.
namespace BackgroundPipeline {

// The `process` callable the decode wires into its background translations.
BackgroundTranslations::Process processWith(MimeBridge::Services services);

}  // namespace BackgroundPipeline
}  // namespace tolvane
