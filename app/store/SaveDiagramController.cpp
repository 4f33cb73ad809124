/*
 * Keeps the result list in memory and on disk together, loading it once and saving just the new
 * entry on each addition.
 */
#include "app/store/SaveDiagramController.h"

#include "app/store/SaveController.h"
#include "engine/services/DateTime.h"
#include "engine/services/Guid.h"
#include "engine/services/ThreadPool.h"

namespace Controller::Save {

void SaveDiagramController::SetUp()
{
    List.Set(SaveController::Deserialize<Diagram>(SaveController::Diagram));
}

void SaveDiagramController::Add(const std::string& name, float value)
{
    Diagram entry(Engine::Guid::NewGuid());
    entry.date = Engine::DateTime::Now();
    entry.value = value;
    entry.name = name;
    List->push_back(std::move(entry));
    // Saves the list's element, because entry has been moved from.
    SaveController::SaveFile(List->back(), SaveController::Diagram);
}

void SaveDiagramController::ResetForTests()
{
    // Pending writes must land first, or the next load could miss them.
    Engine::ThreadPool::Shared().WaitIdle();
    List.Reset();
}

}
