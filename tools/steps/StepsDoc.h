#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>

namespace Steps {

// The step list of docs/automation.md, written from the script runner's step table
// (Engine::ScriptRunner::Steps()) so that the document names every step the runner knows, as the
// runner writes it.
class StepsDoc {
public:
    // The lines that enclose the generated list in the document.
    static constexpr std::string_view BEGIN = "<!-- The step list is written by `make steps-doc` from the step table in "
                                              "engine/automation/ScriptRunner.cpp: edit it there. -->";
    static constexpr std::string_view END = "<!-- End of the step list. -->";

    // A Markdown table of the steps in table order: the usage line and what the step does.
    static std::string Table();

    // `document` with the text between BEGIN and END replaced by a blank line, Table() and a blank
    // line. A document without both marker lines, in that order and once each, is an error.
    static Engine::Result<std::string> Fill(std::string_view document);
};

}
