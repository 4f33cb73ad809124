#pragma once

namespace CoreModule {

// Registers the level data assets (levels, their exercise settings and study articles).
void RegisterTypes();

}
