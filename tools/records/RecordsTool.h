#pragma once

#include "app/own/PatternFile.h"
#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Records {

// The record files of one data directory as the kelvara-records tool sees them. Reading never
// changes anything on disk: unreadable files are reported, not set aside.
class RecordsTool {
public:
    // The record kinds, each with a folder of its own and a list of its own in dumps and exports.
    enum class Kind { Trainings,
        User,
        Diagram };

    template<typename T>
    struct Stored {
        // Relative to the data directory, with forward slashes ("Save/Trainings/12.data").
        std::string file;
        T record;
    };
    struct Unreadable {
        std::string file;
        std::string error;
    };

    std::vector<Stored<Controller::Save::Training>> trainings;
    std::vector<Stored<Controller::Save::User>> users;
    std::vector<Stored<Controller::Save::Diagram>> diagrams;
    std::vector<Unreadable> unreadable;
    // Files an earlier start of the application set aside as unreadable.
    std::vector<std::string> setAside;
    // The user's own breathing patterns (OwnPatterns.json), when the file is there and readable.
    std::optional<Own::PatternSet> patterns;

    // Reads every record file under `dataDirectory`/Save, each folder in file-name order. A
    // missing record folder holds no records.
    static RecordsTool Read(const std::filesystem::path& dataDirectory);

    // {"Trainings": [...], "User": [...], "Diagram": [...], "unreadable": [...], "setAside": [...]}:
    // each record with its stored member names and values plus "file"; with a patterns file, also
    // "Patterns": the patterns document as the application stores it.
    nlohmann::ordered_json Dump() const;
    // The progress for a backup, under the keys of Dump: level records by level, the profile
    // (its moments also as local "yyyy-MM-dd HH:mm:ss" text, null while unset), results by date
    // (with the date as text too), and the unreadable files. `import` reads it back.
    nlohmann::ordered_json ExportJson() const;
    // The records of one kind as a table for spreadsheets: a header line, then a row per record
    // in the order of ExportJson, its columns the keys ExportJson gives that kind's records.
    std::string ExportCsv(Kind kind) const;

    // The command line: dump, export, check, import, add-result. The writing commands (import,
    // add-result) hold the data directory's lock while they run. Returns the exit status: 0; 1
    // when check found unreadable files, the data directory is missing or locked by a running
    // copy, or an import was refused; 2 for a usage or input/output error.
    static int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static std::string Usage();
};

}
