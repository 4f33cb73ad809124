#pragma once

#include "app/store/Training.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/JsonFwd.h"

// A level record reaches a scene binding of a training event ("args": "event") as its level
// number, so a scene can bind the completion callbacks like any other event. Records are never
// written in a scene, so there is no reading or copying form.
template<>
struct Engine::FieldCodec<Controller::Save::Training> {
    static Engine::Json Dump(const Controller::Save::Training& record);
};
