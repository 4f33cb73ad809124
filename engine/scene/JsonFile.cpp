#include "engine/scene/JsonFile.h"

#include <fstream>
#include <iterator>

namespace Engine {

Result<Json> JsonFile::Read(const std::filesystem::path& file)
{
    // Reading a folder through a stream throws instead of failing, so only files are opened.
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, error))
        in.open(file, std::ios::binary);
    if (!in)
        return MakeError("cannot open " + file.string());
    std::string text(std::istreambuf_iterator<char>(in), {});
    return Parse(text, file.string());
}

Result<Json> JsonFile::Parse(std::string_view text, const std::string& name)
{
    int deepest = 0;
    auto measure = [&deepest](int depth, Json::parse_event_t, Json&) {
        deepest = std::max(deepest, depth);
        // Past the limit nothing more is kept; the document is refused below anyway.
        return depth <= MAX_NESTING;
    };
    Json json = Json::parse(text, measure, false, true);
    if (json.is_discarded())
        return MakeError(name + ": not valid JSON");
    if (deepest > MAX_NESTING)
        return MakeError(name + ": nested more than " + std::to_string(MAX_NESTING) + " levels deep");
    return json;
}

}
