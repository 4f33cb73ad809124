#pragma once

namespace StudyModule {

// Registers the study list, its rows and the article reader.
void RegisterTypes();

}
