/*
 * Registers the chart, its point and the statistics panel as components. The names are given
 * without their namespaces, though the classes come from both Controller and Model.
 */
#include "app/stats/StatsModule.h"

#include "app/stats/AnalyticsController.h"
#include "app/stats/LineDiagramController.h"
#include "app/stats/LineDiagramItem.h"
#include "engine/scene/Fields.h"

namespace StatsModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Controller::LineDiagramController>("LineDiagramController");
    TypeRegistry::RegisterComponent<Model::LineDiagramItem>("LineDiagramItem");
    TypeRegistry::RegisterComponent<Controller::AnalyticsController>("AnalyticsController");
}

}
