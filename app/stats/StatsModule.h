#pragma once

namespace StatsModule {

// Registers the result chart and the statistics panel.
void RegisterTypes();

}
