#pragma once

#include "app/store/Diagram.h"
#include "app/store/LazyStatic.h"

#include <string>
#include <vector>

namespace Controller::Save {

// The result history: every stored result read from Save/Diagram on first use, then every result
// added in this process, each written once to a file of its own. Frame thread only.
class SaveDiagramController {
    // Declared first: List names it in its initializer.
    static void SetUp();

public:
    using Diagram = Controller::Save::Diagram;

    // The stored entries in directory-listing order, then the added ones in the order they were
    // added. Not sorted: readers order it themselves. Add() appends, so pointers into the list
    // do not outlive the next Add().
    static inline LazyStatic<std::vector<Diagram>> List { &SetUp };

    // Records one result taken now: appends it to List and queues its file for writing. The
    // arguments match the control pause test's result event (caption, seconds).
    static void Add(const std::string& name, float value);

    // Waits for the queued writes and forgets List, so that the next use reads the folder again.
    // Tests only.
    static void ResetForTests();
};

}
