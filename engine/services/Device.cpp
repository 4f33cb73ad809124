/*
 * Holds the process-wide device settings in one shared state under a mutex and answers questions
 * about the machine from it, falling back to the environment, the password database and /proc.
 * Setters store a value under the lock and getters hand back copies. A hook is copied under the
 * lock and called after the lock is released, because the mutex is not recursive and a hook may
 * call back into this class. A link is checked, then recorded, then passed to the installed hook
 * or to xdg-open.
 */
#include "engine/services/Device.h"

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed on so that xdg-open inherits the
// environment, including the variables that describe the desktop session.
extern char** environ;

namespace Engine {

namespace {

struct DeviceState {
    std::mutex mutex;
    // No value means no override; SetLanguageOverride turns an empty text into no value.
    std::optional<std::string> languageOverride;
    std::filesystem::path dataDirectory;
    std::string productName;
    Device::URLOpener opener;
    Device::WindowRaiser raiser;
    std::string lastOpenedURL;
    int screenWidth = 1080;
    int sleepTimeout = Device::SYSTEM_SETTING;
};

DeviceState& State()
{
    // Built on first use, so code that runs during static initialisation can already call the
    // setters.
    static DeviceState state;
    return state;
}

// Unlike std::isalpha, this ignores the C locale and accepts negative char values, which UTF-8
// bytes can have.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string EnvironmentValue(const char* name)
{
    // An unset variable gives null, which becomes an empty string, so callers treat unset and
    // empty alike.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path HomeDirectory()
{
    std::string home = EnvironmentValue("HOME");
    if (!home.empty())
        return home;
    // getpwuid points into storage that a later call may overwrite, so the directory is copied
    // into the returned path at once.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::filesystem::current_path();
}

bool HasScheme(std::string_view url)
{
    if (url.empty() || !IsAsciiLetter(url[0]))
        return false;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':')
            return true;
        bool schemeChar = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeChar)
            return false;
    }
    return false;
}

// Starts xdg-open with the URL as its only argument and reaps it in the background, so no
// zombie is left behind and a failing opener still reaches the log.
Result<void> SpawnOpener(const std::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets an empty standard input, so it cannot consume what is typed for this program.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    char program[] = "xdg-open";
    // argv needs writable characters, hence the copies; they only have to live until posix_spawnp
    // returns.
    std::string argument = url;
    char* argv[] = { program, argument.data(), nullptr };
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. The p variant looks the program up
    // in PATH.
    int status = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0)
        return MakeError(std::string("cannot start xdg-open: ") + std::strerror(status));

    std::thread([pid] {
        SetThreadName("xdg-open-wait");
        int exitStatus = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR retries.
        while (waitpid(pid, &exitStatus, 0) < 0 && errno == EINTR) { }
        if (!WIFEXITED(exitStatus) || WEXITSTATUS(exitStatus) != 0)
            Log::Warning("xdg-open could not open the link");
    }).detach();
    return {};
}

}

std::string Device::LanguageFromLocale(std::string_view locale)
{
    // Counts the leading letters and accepts two or three of them, followed by the end or a
    // separator. "pt-BR" gives "pt"; "C.UTF-8" has one letter and "POSIX" five, so both give "en".
    std::size_t length = 0;
    while (length < locale.size() && IsAsciiLetter(locale[length]))
        ++length;
    bool endsCleanly = length == locale.size() || locale[length] == '_' || locale[length] == '.'
        || locale[length] == '@' || locale[length] == '-';
    if (length < 2 || length > 3 || !endsCleanly)
        return "en";
    std::string code(locale.substr(0, length));
    // Setting bit 0x20 lowers an ASCII letter ('R' 0x52 becomes 'r' 0x72); the loop above let only
    // letters through.
    for (char& c : code)
        c = char(c | 0x20);
    return code;
}

std::string Device::SystemLanguage()
{
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.languageOverride)
            return LanguageFromLocale(*state.languageOverride);
    }
    // The first non-empty variable decides even when it is malformed: LC_ALL=C gives "en" whatever
    // LANG says.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        std::string value = EnvironmentValue(name);
        if (!value.empty())
            return LanguageFromLocale(value);
    }
    return "en";
}

void Device::SetLanguageOverride(std::string code)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (code.empty())
        state.languageOverride.reset();
    else
        state.languageOverride = std::move(code);
}

std::filesystem::path Device::DataDirectory()
{
    std::string product;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.dataDirectory.empty())
            return state.dataDirectory;
        product = state.productName;
    }
    if (product.empty()) {
        // With the error_code overload a failed read gives an empty path instead of an exception,
        // which leads to the fixed name below.
        std::error_code error;
        product = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
        if (product.empty())
            product = "application";
    }
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    std::filesystem::path xdg = EnvironmentValue("XDG_DATA_HOME");
    // An unset variable makes an empty path, which is not absolute either, so both cases fall
    // through to the home directory.
    if (xdg.is_absolute())
        return xdg / product;
    return HomeDirectory() / ".local" / "share" / product;
}

void Device::SetProductName(std::string name)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.productName = std::move(name);
}

void Device::SetDataDirectory(std::filesystem::path path)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.dataDirectory = std::move(path);
}

Result<void> Device::OpenURL(std::string_view url)
{
    // Read as unsigned, UTF-8 bytes from 0x80 up pass; as signed chars they would be negative and
    // count as control characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f)
            return MakeError("refusing to open a link with control characters");
    }
    // This also rejects the empty URL and one starting with "-", which xdg-open could take for an
    // option.
    if (!HasScheme(url))
        return MakeError("refusing to open a link without a scheme: " + std::string(url));

    URLOpener opener;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        opener = state.opener;
        // Recorded before the opener runs, so the link stays recorded even when opening it fails.
        state.lastOpenedURL = std::string(url);
    }
    std::string link(url);
    if (opener)
        return opener(link);
    return SpawnOpener(link);
}

void Device::SetURLOpener(URLOpener opener)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.opener = std::move(opener);
}

void Device::RaiseWindow()
{
    WindowRaiser raiser;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        raiser = state.raiser;
    }
    if (raiser)
        raiser();
    else
        Log::Info("asked to bring the window forward; there is no window");
}

void Device::SetWindowRaiser(WindowRaiser raiser)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.raiser = std::move(raiser);
}

std::string Device::LastOpenedURL()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.lastOpenedURL;
}

Result<void> Device::RecordOnly(const std::string&)
{
    // Nothing is left to do, because OpenURL stores the link before it calls any opener.
    return {};
}

std::string Device::EscapeURL(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    // Three output bytes per input byte is the worst case, so the loop does not reallocate.
    escaped.reserve(text.size() * 3);
    // The unsigned type keeps c >> 4 within 0..15, the range of HEX. The bytes C3 A9 become
    // "%C3%A9".
    for (unsigned char c : text) {
        bool unreserved = IsAsciiLetter(char(c)) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            escaped.push_back(char(c));
        } else if (c == ' ') {
            escaped.push_back('+');
        } else {
            escaped.push_back('%');
            escaped.push_back(HEX[c >> 4]);
            escaped.push_back(HEX[c & 0x0f]);
        }
    }
    return escaped;
}

int Device::ScreenWidth()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.screenWidth;
}

void Device::SetScreenWidth(int width)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.screenWidth = width;
}

int Device::SleepTimeout()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.sleepTimeout;
}

void Device::SetSleepTimeout(int timeout)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Stored without a range check, since the negative marker values are legal here.
    state.sleepTimeout = timeout;
}

}
