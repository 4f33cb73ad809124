#include "engine/scene/JsonFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

// The deepest nesting the parser reports for `text`: the number of arrays and objects open at a
// container's start and at each key and value, with strings and comments skipped as the parser
// skips them. Counting first lets a document parse without a callback for every token.
int Nesting(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ',':
        case ':':
            continue;
        case '[':
        case '{':
            deepest = std::max(deepest, depth++);
            continue;
        case ']':
        case '}':
            --depth;
            continue;
        case '"':
            deepest = std::max(deepest, depth);
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            continue;
        case '/':
            if (i + 1 < text.size() && text[i + 1] == '/') {
                i = text.find('\n', i);
                if (i == std::string_view::npos)
                    return deepest;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '*') {
                i = text.find("*/", i + 2);
                if (i == std::string_view::npos)
                    return deepest;
                ++i;
                continue;
            }
            break;
        default:
            break;
        }
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

}

Result<Json> JsonFile::Read(const std::filesystem::path& file)
{
    // Not blocking, so that a pipe of that name is refused below instead of waiting for a writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return MakeError("cannot open " + file.string());
    // A folder or a pipe opens as well, but holds no document.
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return MakeError("cannot open " + file.string());
    }
    std::string text(std::size_t(std::max<off_t>(status.st_size, 0)) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        ssize_t count = ::read(fd, text.data() + filled, text.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return MakeError("cannot read " + file.string());
        }
        filled += std::size_t(count);
        // A read that leaves room after the size the file had is its end; a file that grew
        // meanwhile fills the room and is read on.
        if (count == 0 || (filled < text.size() && filled >= std::size_t(status.st_size)))
            break;
        if (filled == text.size())
            text.resize(text.size() * 2);
    }
    ::close(fd);
    text.resize(filled);
    return Parse(text, file.string());
}

Result<Json> JsonFile::Parse(std::string_view text, const std::string& name)
{
    if (Nesting(text) > MAX_NESTING) {
        // Such a document is never built: copying or printing it would recurse once per level.
        if (!Json::accept(text, true))
            return MakeError(name + ": not valid JSON");
        return MakeError(name + ": nested more than " + std::to_string(MAX_NESTING) + " levels deep");
    }
    Json json = Json::parse(text, nullptr, false, true);
    if (json.is_discarded())
        return MakeError(name + ": not valid JSON");
    return json;
}

}
