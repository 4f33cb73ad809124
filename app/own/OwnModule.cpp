/*
 * Makes the three components known to the type registry under the names scenes use, and holds the
 * command line's pattern, which stays set after it is read, as OwnBreath asks for it in Awake and
 * again in Start.
 */
#include "app/own/OwnModule.h"

#include "app/own/OwnBreath.h"
#include "app/own/OwnPatternList.h"
#include "app/own/PatternEditor.h"
#include "engine/scene/Fields.h"

namespace OwnModule {

namespace {
std::optional<Own::BreathPattern> startPattern;
}

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Own::OwnBreath>("OwnBreath");
    TypeRegistry::RegisterComponent<Own::OwnPatternList>("OwnPatternList");
    TypeRegistry::RegisterComponent<Own::PatternEditor>("PatternEditor");
}

void SetUp(std::optional<Own::BreathPattern> pattern) { startPattern = std::move(pattern); }

const std::optional<Own::BreathPattern>& StartPattern() { return startPattern; }

}
