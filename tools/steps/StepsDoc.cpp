/*
 * Regenerates the marked part of a Markdown document. Fill finds the two marker lines with
 * FindLine, keeps everything outside them and puts a fresh Table between; the old list is dropped
 * without being read.
 */
#include "tools/steps/StepsDoc.h"

#include "engine/automation/ScriptRunner.h"

namespace Steps {

namespace {

// A "|" inside a cell would end it.
std::string Cell(std::string_view text)
{
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

// Where `marker` stands alone on a line of `document`; npos when it does not, or more than once.
std::size_t FindLine(std::string_view document, std::string_view marker)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t at = document.find(marker); at != std::string_view::npos; at = document.find(marker, at + 1)) {
        // A marker quoted inside a sentence does not count: it must have a line break or the
        // document's edge on both sides.
        bool lineStart = at == 0 || document[at - 1] == '\n';
        std::size_t after = at + marker.size();
        bool lineEnd = after == document.size() || document[after] == '\n';
        if (!lineStart || !lineEnd)
            continue;
        // A second match makes the place ambiguous, so it is reported like a missing marker and
        // Fill refuses the document.
        if (found != std::string_view::npos)
            return std::string_view::npos;
        found = at;
    }
    return found;
}

}

std::string StepsDoc::Table()
{
    std::string table = "| step | what it does |\n| --- | --- |\n";
    for (const auto& step : Engine::ScriptRunner::Steps())
        table += "| `" + Cell(step.usage) + "` | " + Cell(step.summary) + " |\n";
    return table;
}

Engine::Result<std::string> StepsDoc::Fill(std::string_view document)
{
    std::size_t begin = FindLine(document, BEGIN);
    std::size_t end = FindLine(document, END);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        return Engine::MakeError("the document has no step list: the line '" + std::string(BEGIN) + "' and, below it, the line '"
            + std::string(END) + "' mark it, once each");
    // The extra 1 steps over the line break after BEGIN, which must exist because END stands on a
    // later line.
    std::size_t listStart = begin + BEGIN.size() + 1;
    return std::string(document.substr(0, listStart)) + "\n" + Table() + "\n" + std::string(document.substr(end));
}

}
