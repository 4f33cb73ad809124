/*
 * Picks one content path from an ordered list of candidates. Only the installed folder is tested
 * for existence; an option or environment value is returned as it stands, even when it names
 * nothing.
 */
#include "app/main/ContentDirectory.h"

#ifndef KELVARA_INSTALLED_CONTENT
#define KELVARA_INSTALLED_CONTENT "../share/kelvara/content"
#endif

namespace Main {

std::filesystem::path ContentDirectory::Find(const std::filesystem::path& option, const char* environment,
    const std::filesystem::path& executable, const std::filesystem::path& compiledIn)
{
    if (!option.empty())
        return option;
    if (environment && *environment)
        return environment;
    if (!executable.empty()) {
        // For /opt/k/bin/kelvara and the default relative path, normalising drops the ".." and
        // gives /opt/k/share/kelvara/content.
        std::filesystem::path installed = (executable.parent_path() / InstalledRelativePath()).lexically_normal();
        std::error_code error;
        // With an error_code the test answers false instead of throwing, so the search falls
        // through to compiledIn.
        if (std::filesystem::is_directory(installed, error))
            return installed;
    }
    return compiledIn;
}

std::filesystem::path ContentDirectory::InstalledRelativePath()
{
    return KELVARA_INSTALLED_CONTENT;
}

std::filesystem::path ContentDirectory::RunningExecutable()
{
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
}

}
