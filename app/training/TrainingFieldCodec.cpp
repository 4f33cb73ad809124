/*
 * Writes a training record to JSON as its bare level.
 */
#include "app/training/TrainingFieldCodec.h"

#include <nlohmann/json.hpp>

Engine::Json Engine::FieldCodec<Controller::Save::Training>::Dump(const Controller::Save::Training& record) { return record.level; }
