#pragma once

#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace Records {

// The record files of one data directory as the kelvara-records tool sees them. Reading never
// changes anything on disk: unreadable files are reported, not set aside.
class RecordsTool {
public:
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

    // Reads every record file under `dataDirectory`/Save, each folder in file-name order. A
    // missing record folder holds no records.
    static RecordsTool Read(const std::filesystem::path& dataDirectory);

    // {"Trainings": [...], "User": [...], "Diagram": [...], "unreadable": [...], "setAside": [...]}:
    // each record with its stored member names and values plus "file".
    nlohmann::ordered_json Dump() const;
    // The progress for a backup: profiles, level records by level, results by date (with the
    // date also as local "yyyy-MM-dd HH:mm:ss" text), and the unreadable files.
    nlohmann::ordered_json ExportJson() const;
    // One table for spreadsheets: a row per level record (by level), then a row per result (by
    // date), with a "kind" column telling them apart.
    std::string ExportCsv() const;

    // The command line: dump, export, check. Returns the exit status: 0, 1 when check found
    // unreadable files, 2 for a usage or input/output error.
    static int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static std::string Usage();
};

}
