/*
 * Reads the record files and the own patterns of a data directory and, as the command line asks,
 * prints them, exports them, checks them, adds one result or restores a backup. Run turns the
 * arguments into Options and branches on the command: import and add-result hold the data
 * directory's lock while they write, while dump, export and check work on what Read has loaded.
 * Read sorts each file it finds into a list of decoded records or into `unreadable`, so one
 * damaged file does not stop the rest. Both export formats come from one JSON document, since the
 * CSV table is built from the result of ExportJson. Failures go to the error stream, and the exit
 * status is 1 or 2 by their kind.
 */
#include "tools/records/RecordsTool.h"

#include "app/own/OwnPatterns.h"
#include "app/store/RecordFile.h"
#include "engine/cli/Parser.h"
#include "engine/core/Overloaded.h"
#include "engine/nrbf/Object.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/DataDirectoryLock.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/Guid.h"
#include "tools/records/RecordsImport.h"
#include "engine/services/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>
#include <variant>

namespace Records {

using Controller::Save::Diagram;
using Controller::Save::RecordFile;
using Controller::Save::Training;
using Controller::Save::User;
using Json = nlohmann::ordered_json;

namespace {

// A float as the shortest decimal that reads back as the same float (90.5, 0.1), not as the
// nearest double's seventeen digits.
Json FloatValue(float value)
{
    // The float overload of to_chars picks the digits, and they are then read back as a double. A
    // plain conversion of 0.1f would give 0.10000000149011612, which the JSON would show in full;
    // this way gives 0.1.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double shortest = 0;
    std::from_chars(text, end, shortest);
    return shortest;
}

// A stored value as JSON: primitives as numbers and booleans, strings as text, null as null, and an
// enumeration (an object whose one member is "value__") as its number. Other objects become JSON
// objects of their members.
Json ValueJson(const Nrbf::Value& value)
{
    // The lambdas with a named type win over the generic one at the end, which takes the remaining
    // alternatives of the value.
    return std::visit(Engine::Overloaded {
                          [](const Nrbf::Null&) { return Json(nullptr); },
                          [](float number) { return FloatValue(number); },
                          [](const std::string& text) { return Json(text); },
                          [](const std::shared_ptr<const Nrbf::Object>& object) {
                              // An object pointer can be empty, so it is tested before the members
                              // are looked at and shown as null, like a stored Null.
                              if (!object)
                                  return Json(nullptr);
                              // The size test comes first, so memberNames[0] is read only for an
                              // object that has a value. An enumeration whose value__ is 2 becomes
                              // the plain number 2, which is the form RecordsImport expects for a
                              // class member.
                              if (object->values.size() == 1 && object->classInfo->memberNames[0] == "value__")
                                  return ValueJson(object->values[0]);
                              Json members = Json::object();
                              // Values and names are parallel lists, matched by index. The call
                              // recurses, so an object inside an object is turned into JSON the
                              // same way.
                              for (std::size_t i = 0; i < object->values.size(); ++i)
                                  members[object->classInfo->memberNames[i]] = ValueJson(object->values[i]);
                              return members;
                          },
                          [](const auto& primitive) -> Json {
                              // Booleans are arithmetic types too and stay JSON true or false.
                              // Whatever is not arithmetic has no direct JSON form here and is
                              // written as its description text. The test is made at compile time,
                              // because the plain return would not suit every type.
                              if constexpr (std::is_arithmetic_v<std::decay_t<decltype(primitive)>>)
                                  return primitive;
                              else
                                  return Nrbf::DescribeValue(Nrbf::Value(primitive));
                          },
                      },
        value);
}

// A record with its stored member names and values, as its kind's description lists them, and the
// file it came from.
template<typename T>
Json ToJson(const T& record, const std::string& file)
{
    // Going through ToNrbf gives the members under their stored names, which are the names
    // RecordsImport looks up when it reads a backup.
    Nrbf::Object stored = record.ToNrbf();
    Json json = Json::object();
    for (std::size_t i = 0; i < stored.values.size(); ++i)
        json[stored.classInfo->memberNames[i]] = ValueJson(stored.values[i]);
    // Added after the members; ordered_json keeps the order of insertion, so "file" follows them
    // in the output. An import takes the record's name from this key when the stored fileName is
    // empty.
    json["file"] = file;
    return json;
}

std::string DateText(std::int64_t ticks) { return Engine::DateTime::Format(ticks, "yyyy-MM-dd HH:mm:ss"); }

// A stored moment as text; 0 stands for a moment not yet set.
Json MomentText(std::int64_t ticks) { return ticks == 0 ? Json(nullptr) : Json(DateText(ticks)); }

// The texts the export adds beside the stored moments they show.
constexpr const char* INSTALL_DAY_TEXT = "installDayText";
constexpr const char* LAST_SESSION_TEXT = "lastSessionText";
constexpr const char* DATE_TEXT = "dateText";

// "1 record file", "2 record files".
std::string Count(std::size_t count, const std::string& noun)
{
    // Only exactly one takes the singular, so zero reads "0 record files".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// One CSV field (RFC 4180 quoting). Text that a spreadsheet would take for a formula gets a
// leading apostrophe, so opening an export never runs what a damaged or crafted file holds.
std::string CsvText(const std::string& text)
{
    // The apostrophe goes in before the decision about quotes, so that it ends up inside them:
    // =1,2 becomes '=1,2 and then "'=1,2".
    std::string field = text;
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        field.insert(field.begin(), '\'');
    // Commas, quotes and line breaks would split or end the field. A space at either end is quoted
    // as well, because some readers trim bare fields.
    bool quote = field.find_first_of(",\"\r\n") != std::string::npos || (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quote)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        // A quote inside the field is doubled, so say "hi" is written as "say ""hi""".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The exported keys of a record of one kind: its stored members, "file", then the added texts.
template<typename T>
std::vector<std::string> Columns(const Nrbf::ClassMap<T>& members, std::initializer_list<const char*> texts)
{
    // The names come from the same class description as the stored members, so a member added to a
    // kind gets its column without a change here.
    std::vector<std::string> columns = members.Info()->memberNames;
    columns.push_back("file");
    // The callers pass the same constants that ExportJson uses as keys. A text spelled differently
    // in the two places would leave its column empty, as ExportCsv looks each value up by column
    // name.
    columns.insert(columns.end(), texts.begin(), texts.end());
    return columns;
}

// One exported value as a CSV field: null as an empty field, numbers as the JSON shows them.
std::string CsvCell(const Json& value)
{
    // An empty field marks a moment that is not set or a text stored as null; an empty string
    // gives the same field, so the table does not tell the two apart.
    if (value.is_null())
        return {};
    if (value.is_string())
        return CsvText(value.get<std::string>());
    if (value.is_number_float()) {
        // The shortest decimal of the double the export holds, so 3.0 reads "3" and 0.1 "0.1".
        char text[32];
        // to_chars returns the end of what it wrote and adds no terminating zero, so the string is
        // built from both pointers.
        auto end = std::to_chars(text, text + sizeof text, value.get<double>()).ptr;
        return std::string(text, end);
    }
    // What is left, such as whole numbers and booleans, is written as its JSON text.
    return CsvText(value.dump());
}

// The key under which ExportJson files the records of a kind. ExportCsv finds its rows by it, so
// these names and the keys there must change together.
const char* KindName(RecordsTool::Kind kind)
{
    switch (kind) {
    case RecordsTool::Kind::Trainings:
        return "Trainings";
    case RecordsTool::Kind::User:
        return "User";
    case RecordsTool::Kind::Diagram:
        return "Diagram";
    }
    // Reached only by a value outside the enumeration, since each of its named cases returns
    // above.
    return "";
}

// Loads one record folder into `records`, which is the list in `tool` for that kind. Each name
// that counts as a record file ends either there or in `tool.unreadable`, with its path relative
// to the data directory; a failure skips that file and the loop goes on.
template<typename T>
void ReadFolder(const std::filesystem::path& root, const std::string& folder, std::vector<RecordsTool::Stored<T>>& records,
    RecordsTool& tool)
{
    std::filesystem::path directory = root / "Save" / folder;
    std::error_code error;
    // A missing folder is no error: a data directory that has no records of this kind yet simply
    // leaves the list empty.
    if (!std::filesystem::is_directory(directory, error))
        return;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        // A folder that exists but cannot be listed is reported under its own name, so that check
        // fails instead of reporting that there are no records.
        tool.unreadable.push_back({ "Save/" + folder, "cannot list " + directory.string() + ": " + error.message() });
        return;
    }
    // Every entry with a record's name is a record file, whatever it is: a folder, a pipe or a
    // dangling link in its place is reported, not passed over as if the record were not there.
    std::vector<std::string> names, setAside;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // The two name tests are made in this order, so a set-aside copy is collected only when
        // its name does not count as a record's. Names that match neither are ignored.
        if (RecordFile::IsRecordFileName(name))
            names.push_back(name);
        else if (name.find(std::string(RecordFile::EXTENSION) + std::string(RecordFile::SET_ASIDE_SUFFIX)) != std::string::npos)
            setAside.push_back(name);
    }
    // A directory is listed in no set order, so sorting makes the output repeatable. The names
    // sort as text, which puts 10.data before 2.data; ExportJson orders the levels by number
    // later.
    std::sort(names.begin(), names.end());
    std::sort(setAside.begin(), setAside.end());
    for (const auto& name : names) {
        std::string relative = "Save/" + folder + "/" + name;
        auto file = directory / name;
        Engine::RegularFile::Failure failure {};
        // The size limit applies while reading, so a huge file in a record's place is not taken
        // into memory whole. `failure` tells that case from the others, because it gets a message
        // of its own.
        auto text = Engine::RegularFile::ReadBare(file, RecordFile::MAX_SIZE, &failure);
        if (!text) {
            tool.unreadable.push_back({ relative,
                failure == Engine::RegularFile::Failure::TooLarge ? file.string() + " is larger than a record can be" : text.GetError().message });
            continue;
        }
        // The span only points into `text` and copies nothing, so `text` has to stay alive until
        // the record is decoded.
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
        if (auto size = RecordFile::CheckSize(file, bytes); !size) {
            tool.unreadable.push_back({ relative, size.GetError().message });
            continue;
        }
        auto record = T::Decode(bytes);
        if (!record) {
            tool.unreadable.push_back({ relative, record.GetError().message });
            continue;
        }
        records.push_back({ relative, std::move(*record) });
    }
    // Files set aside are listed by name only; they are not opened and do not count as unreadable.
    for (const auto& name : setAside)
        tool.setAside.push_back("Save/" + folder + "/" + name);
}

// Loads the own patterns file, which lies directly in the data directory and not under Save.
// `tool.patterns` stays empty both when there is no such file and when it cannot be read, but only
// the second adds an entry to `tool.unreadable`.
void ReadPatterns(const std::filesystem::path& root, RecordsTool& tool)
{
    const std::string name(Own::OwnPatterns::FILE_NAME);
    std::error_code error;
    // If the directory cannot be opened, `error` is set and the iterator equals the end, so the
    // loop runs zero times instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        std::string other = entry.path().filename().string();
        if (other.starts_with(name + std::string(RecordFile::SET_ASIDE_SUFFIX)))
            tool.setAside.push_back(other);
    }
    auto file = root / name;
    // symlink_status looks at the link itself and does not follow it. A dangling link therefore
    // counts as present and goes on to the read, where it is reported, while a plain exists()
    // would pass it over as missing.
    if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found)
        return;
    Engine::RegularFile::Failure failure {};
    auto text = Engine::RegularFile::ReadBare(file, Own::PatternFile::MAX_SIZE, &failure);
    if (!text) {
        tool.unreadable.push_back({ name, failure == Engine::RegularFile::Failure::TooLarge ? file.string() + " is larger than a patterns file can be" : text.GetError().message });
        return;
    }
    auto set = Own::PatternFile::Decode(*text);
    if (!set) {
        tool.unreadable.push_back({ name, set.GetError().message });
        return;
    }
    tool.patterns = std::move(*set);
}

// Keeps the order of the list it is given, so a caller that wants another order sorts first.
// Starting from array() makes an empty list show as [] and not as null.
template<typename T>
Json Array(const std::vector<RecordsTool::Stored<T>>& records)
{
    Json array = Json::array();
    for (const auto& stored : records)
        array.push_back(ToJson(stored.record, stored.file));
    return array;
}

// Each entry becomes an object: the inner braces are pairs that start with a string, which the
// JSON library reads as key and value.
Json UnreadableArray(const std::vector<RecordsTool::Unreadable>& unreadable)
{
    Json array = Json::array();
    for (const auto& file : unreadable)
        array.push_back(Json { { "file", file.file }, { "error", file.error } });
    return array;
}

// Takes its list by value and sorts that copy, since ExportJson is const and must leave the tool's
// own order alone. The sort is stable, so records with equal levels stay in the order of their
// file names.
std::vector<RecordsTool::Stored<Training>> ByLevel(std::vector<RecordsTool::Stored<Training>> levels)
{
    std::stable_sort(levels.begin(), levels.end(), [](auto& a, auto& b) { return a.record.level < b.record.level; });
    return levels;
}

// The same for results, oldest first; results with equal dates keep the order of their file names.
std::vector<RecordsTool::Stored<Diagram>> ByDate(std::vector<RecordsTool::Stored<Diagram>> results)
{
    std::stable_sort(results.begin(), results.end(), [](auto& a, auto& b) { return a.record.date < b.record.date; });
    return results;
}

// What the command line asked for. An empty string or path means that the argument was not given,
// and Parse relies on this to tell which options were used with which command.
struct Options {
    std::string command;
    std::string dataDirectory;
    std::string format;
    std::optional<RecordsTool::Kind> kind;
    std::string out;
    // add-result: the value, the caption and the moment ("yyyy-MM-dd HH:mm", default now).
    std::string value;
    std::string name = "result";
    std::string date;
    // The backup that import reads.
    std::filesystem::path file;
    bool force = false;
    bool help = false;
    bool version = false;
};

// Exact, lower-case words only. The kind is parsed apart from the parser so that a wrong word gets
// a message naming the three choices.
Engine::Result<RecordsTool::Kind> ParseKind(const std::string& text)
{
    if (text == "trainings")
        return RecordsTool::Kind::Trainings;
    if (text == "user")
        return RecordsTool::Kind::User;
    if (text == "diagram")
        return RecordsTool::Kind::Diagram;
    return Engine::MakeError("--kind is trainings, user or diagram, not '" + text + "'");
}

Cli::Wording Wording()
{
    Cli::Wording wording;
    wording.hint = "try kelvara-records --help";
    return wording;
}

// The options with their help; `words` receives the command and its arguments.
void Describe(Cli::Parser& parser, Options& options, std::optional<std::string>& kind, std::vector<std::string>& words)
{
    // Shared by Parse and Usage, so the help text lists the same options that are accepted. The
    // parser fills the variables passed here, so they must still exist when its Parse runs.
    parser.Description("commands:\n"
                       "  dump                          print every record file as JSON\n"
                       "  export --format json [--out FILE]\n"
                       "                                write the levels, the profile and the results as a backup\n"
                       "  export --format csv --kind trainings|user|diagram [--out FILE]\n"
                       "                                write the records of one kind as a table for spreadsheets\n"
                       "  check                         exit 1 and name the files when a record file is unreadable\n"
                       "  add-result SECONDS [--name TEXT] [--date \"yyyy-MM-dd HH:mm\"]\n"
                       "                                add one control pause result to the history\n"
                       "  import FILE.json [--force]    restore the records of an export --format json backup;\n"
                       "                                refused when DIR holds records, which --force replaces\n"
                       "                                (DIR then holds the backup's records and no others)")
        .Value("--data-dir", "DIR", options.dataDirectory, "the application's data directory (default: the one the application uses)")
        .Value("--format", "json|csv", options.format, "export: a backup (json) or a table of one kind (csv)")
        .Value("--kind", "trainings|user|diagram", kind, "export --format csv: the kind of records the table holds")
        .Value("--out", "FILE", options.out, "export: the file to write (default: standard output)")
        .Value("--name", "TEXT", options.name, "add-result: the result's caption (default: result)")
        .Value("--date", "\"yyyy-MM-dd HH:mm\"", options.date, "add-result: the result's moment (default: now)")
        .Flag("--force", options.force, "import: replace the records DIR holds")
        .Flag("-h,--help", options.help, "this text")
        .Flag("--version", options.version, "the version")
        .Positionals(words)
        .Footer("import and add-result refuse to write while Kelvara runs with DIR; the others only read.\n"
                "Exit status: 0; 1 when check finds unreadable files, DIR is missing, Kelvara runs with DIR\n"
                "or an import is refused; 2 for wrong use or an input/output error.");
}

Engine::Result<Options> Parse(Cli::Parser& parser, const std::vector<std::string>& arguments)
{
    Options options;
    std::optional<std::string> kind;
    std::vector<std::string> words;
    Describe(parser, options, kind, words);
    KELVARA_TRY_VOID(parser.Parse(arguments));
    if (kind)
        options.kind = KELVARA_TRY(ParseKind(*kind));
    // Words are taken by position: the first is the command, and add-result and import accept one
    // more each. For "add-result 30 40" the 30 becomes the value and the 40 is refused as
    // unexpected.
    for (const std::string& word : words) {
        if (options.command.empty())
            options.command = word;
        else if (options.command == "add-result" && options.value.empty())
            options.value = word;
        else if (options.command == "import" && options.file.empty())
            options.file = word;
        else
            return Engine::MakeError("unexpected argument '" + word + "'");
    }
    // Help and version leave before the checks below, so they work without a command. An unknown
    // option, a wrong kind or a surplus word has already failed by then.
    if (options.help || options.version)
        return options;
    if (options.command != "dump" && options.command != "export" && options.command != "check" && options.command != "import" && options.command != "add-result")
        return Engine::MakeError(options.command.empty() ? "no command given" : "unknown command '" + options.command + "'");
    if (options.command == "export" && options.format != "csv" && options.format != "json")
        return Engine::MakeError("export needs --format csv or --format json");
    if (options.command != "export" && (!options.format.empty() || !options.out.empty()))
        return Engine::MakeError("--format and --out belong to export");
    if (options.command == "add-result" && options.value.empty())
        return Engine::MakeError("add-result needs a value in seconds");
    if (options.command != "add-result" && !options.date.empty())
        return Engine::MakeError("--name and --date belong to add-result");
    // The CSV of each kind is a table of its own; no default, so a script never takes one kind's
    // table for another's.
    if (options.format == "csv" && !options.kind)
        return Engine::MakeError("export --format csv needs --kind trainings, user or diagram");
    // Together with the test above, this makes `kind` set exactly when the format is csv. Run
    // dereferences it on that ground, and RecordCount takes an empty kind to mean a backup of all
    // kinds.
    if (options.format != "csv" && options.kind)
        return Engine::MakeError("--kind belongs to export --format csv");
    if (options.command == "import" && options.file.empty())
        return Engine::MakeError("import needs the FILE.json to read");
    if (options.command != "import" && options.force)
        return Engine::MakeError("--force belongs to import");
    return options;
}

// The records an export writes: those of one kind for a table, every readable one for a backup.
std::size_t RecordCount(const RecordsTool& tool, std::optional<RecordsTool::Kind> kind)
{
    // Unreadable files are not counted, as they are not among the records an export writes.
    if (!kind)
        return tool.trainings.size() + tool.users.size() + tool.diagrams.size();
    switch (*kind) {
    case RecordsTool::Kind::Trainings:
        return tool.trainings.size();
    case RecordsTool::Kind::User:
        return tool.users.size();
    case RecordsTool::Kind::Diagram:
        return tool.diagrams.size();
    }
    return 0;
}

// Checks the data directory of dump, export and check, which only read it.
Engine::Result<void> CheckDataDirectory(const std::filesystem::path& data, int& status)
{
    std::error_code error;
    // Asking for the status can set `error` for a missing path too. The test for not_found
    // therefore comes before the test of `error`; the other way round, a missing directory would
    // exit with 2 instead of 1.
    auto state = std::filesystem::status(data, error);
    if (state.type() == std::filesystem::file_type::not_found) {
        status = 1;
        return Engine::MakeError("no data directory at " + data.string());
    }
    // Set ahead for the two failures that follow and put back to 0 once both tests have passed.
    status = 2;
    if (error)
        return Engine::MakeError("cannot open " + data.string() + ": " + error.message());
    if (!std::filesystem::is_directory(state))
        return Engine::MakeError(data.string() + " is not a directory");
    status = 0;
    return {};
}

// Takes the data directory's lock for the rest of a writing command, so that no copy of the
// application writes its records over the command's (or the command over its); or says why not and
// sets `status`.
std::unique_ptr<Engine::DataDirectoryLock> Lock(const std::filesystem::path& data, std::string_view before, std::ostream& err, int& status)
{
    // The lock lasts as long as the returned pointer, so the caller must keep it until its last
    // write. Null means that the message is already printed and the caller only has to return
    // `status`. `before` ends the advice to close the application, as in "close it before
    // importing".
    Engine::DataDirectoryLock::Failure failure = Engine::DataDirectoryLock::Failure::None;
    auto lock = Engine::DataDirectoryLock::Acquire(data, &failure);
    if (lock)
        return std::move(*lock);
    if (failure == Engine::DataDirectoryLock::Failure::HeldByAnother) {
        err << "kelvara-records: " << Engine::DataDirectoryLock::AlreadyRunningMessage(data) << "; close it before " << before << "\n";
        status = 1;
    } else {
        err << "kelvara-records: " << lock.GetError().message << "\n";
        status = 2;
    }
    return nullptr;
}

// Restores a backup in a fixed order: read and parse the file, make the directory, take the lock,
// look for what is already there, and only then write. Each step that can refuse comes before
// Write, which is the first to touch a record.
int Import(const Options& options, const std::filesystem::path& data, std::ostream& out, std::ostream& err)
{
    // Everything is checked before the first file is written: a bad backup leaves DIR as it was.
    auto refuse = [&](const std::string& message, int status) {
        err << "kelvara-records: cannot import " << options.file.string() << ": " << message << "; nothing was written\n";
        return status;
    };
    Engine::RegularFile::Failure failure {};
    auto text = Engine::RegularFile::ReadBare(options.file, RecordsImport::MAX_SIZE, &failure);
    // A file over the limit is left to the next test, which words it with the size. 16 << 20 bytes
    // shifted back by 20 gives "16 MB".
    if (!text && failure != Engine::RegularFile::Failure::TooLarge)
        return refuse(text.GetError().message, failure == Engine::RegularFile::Failure::NotRegular ? 2 : 1);
    if (!text)
        return refuse("larger than " + std::to_string(RecordsImport::MAX_SIZE >> 20) + " MB, more than any backup of records holds", 1);
    auto import = RecordsImport::Parse(*text);
    if (!import)
        return refuse(import.GetError().message, 1);
    // Made only after the backup has parsed, so a bad file does not leave an empty directory
    // behind. A failure here needs no test of its own, because the check that follows finds no
    // directory.
    std::error_code error;
    // A machine where the application never ran has no data directory yet.
    std::filesystem::create_directories(data, error);
    if (!std::filesystem::is_directory(data, error)) {
        err << "kelvara-records: " << data.string() << " is not a directory\n";
        return 2;
    }
    // Taken before the existing records are listed, so that the application cannot add or change
    // one between the listing and the write. It is held until this function returns.
    int status = 0;
    auto lock = Lock(data, "importing", err, status);
    if (!lock)
        return status;
    auto existing = RecordsImport::ExistingRecords(data);
    if (!existing) {
        err << "kelvara-records: " << existing.GetError().message << "; nothing was written\n";
        return 2;
    }
    // ExistingRecords looks only into the record folders, so the patterns file needs its own test.
    // Patterns already present matter only if the backup brings its own; without them the present
    // file is neither replaced nor deleted, even with --force.
    bool replacesPatterns = import->HasPatterns() && std::filesystem::exists(data / Own::OwnPatterns::FILE_NAME, error);
    if (replacesPatterns && !options.force) {
        err << "kelvara-records: " << data.string() << " already holds own patterns; import replaces them only with --force, and nothing was written\n";
        return 1;
    }
    if (!existing->empty() && !options.force) {
        err << "kelvara-records: " << data.string() << " already holds " << Count(existing->size(), "record file")
            << "; import replaces them only with --force, and nothing was written\n";
        return 1;
    }
    // The list of old files is what Write may delete when the backup has no file of the same name.
    // Without --force that list is empty, as any existing record has led to a refusal above.
    if (auto written = import->Write(data, options.force ? *existing : std::vector<std::filesystem::path> {}); !written) {
        // Each file is whole, old or new; the ones before the failure are already the backup's.
        err << "kelvara-records: " << written.GetError().message << "; the import stopped there, run it again with --force\n";
        return 2;
    }
    // The patterns are one of the files but not a record: 12 files with patterns among them are
    // reported as "11 record files and the own patterns".
    std::size_t records = import->files.size() - (import->HasPatterns() ? 1 : 0);
    out << "imported " << Count(records, "record file");
    if (import->HasPatterns())
        out << " and the own patterns";
    out << " into " << data.string();
    if (options.force && !existing->empty())
        out << ", replacing " << Count(existing->size(), "record file");
    out << "\n";
    return 0;
}

// One result-history entry written as the application writes it, for demos and end-to-end tests.
Engine::Result<Diagram> AddResult(const std::filesystem::path& data, const Options& options)
{
    // Each result starts from a new GUID, so adding one does not aim at the file of an earlier
    // one.
    Controller::Save::Diagram entry(Engine::Guid::NewGuid());
    char* end = nullptr;
    entry.value = std::strtof(options.value.c_str(), &end);
    // The three tests cover different inputs: no number at all leaves `end` at the start, "30s"
    // leaves it at the s, and "nan" or the overflowing "1e99" parse fully but are not finite.
    if (end == options.value.c_str() || *end != '\0' || !std::isfinite(entry.value))
        return Engine::MakeError("'" + options.value + "' is not a number of seconds");
    entry.name = options.name;
    entry.date = Engine::DateTime::Now();
    if (!options.date.empty()) {
        // The time is optional: three parsed numbers are enough, and the hour and minute then keep
        // their starting values, so a day alone means 12:00.
        int year = 0, month = 0, day = 0, hour = 12, minute = 0;
        if (std::sscanf(options.date.c_str(), "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) < 3)
            return Engine::MakeError("--date wants yyyy-MM-dd [HH:mm], got '" + options.date + "'");
        entry.date = KELVARA_TRY(Engine::DateTime::FromParts(year, month, day, hour, minute));
    }
    // Encoded before the folder is made, so an entry that cannot be encoded leaves nothing on
    // disk.
    auto bytes = KELVARA_TRY(entry.Encode());
    auto folder = data / "Save" / "Diagram";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    KELVARA_TRY_VOID(Engine::AtomicFile::Write(folder / (entry.fileName + std::string(RecordFile::EXTENSION)), bytes));
    return entry;
}

}

// Runs the readers one after another on the same object, which gathers the unreadable and
// set-aside files of all of them. It reports no error itself; a caller has to look at
// `unreadable`.
RecordsTool RecordsTool::Read(const std::filesystem::path& dataDirectory)
{
    RecordsTool tool;
    ReadFolder(dataDirectory, "Trainings", tool.trainings, tool);
    ReadFolder(dataDirectory, "User", tool.users, tool);
    ReadFolder(dataDirectory, "Diagram", tool.diagrams, tool);
    ReadPatterns(dataDirectory, tool);
    return tool;
}

// Shows the records as they were read: in file name order, without the added date texts, and with
// the set-aside files, which the backup leaves out.
nlohmann::ordered_json RecordsTool::Dump() const
{
    Json set = Json::array();
    for (auto& file : setAside)
        set.push_back(file);
    Json dump { { "Trainings", Array(trainings) }, { "User", Array(users) }, { "Diagram", Array(diagrams) },
        { "unreadable", UnreadableArray(unreadable) }, { "setAside", set } };
    // The key exists only when patterns were loaded. The encoded text is parsed again so that it
    // stands in the document as JSON and not as one long string.
    if (patterns)
        dump["Patterns"] = Json::parse(Own::PatternFile::Encode(*patterns));
    return dump;
}

// Builds the backup that import reads, with levels in number order and results by date. The texts
// added beside the stored ticks are for people; an import looks up only the stored members and
// "file", so it passes over them.
nlohmann::ordered_json RecordsTool::ExportJson() const
{
    Json profiles = Array(users);
    for (auto& profile : profiles) {
        // A moment of 0 becomes null here, while a result's date below is always written as text.
        profile[INSTALL_DAY_TEXT] = MomentText(profile["installDay"].get<std::int64_t>());
        profile[LAST_SESSION_TEXT] = MomentText(profile["lastSession"].get<std::int64_t>());
    }
    Json results = Json::array();
    for (const auto& stored : ByDate(diagrams)) {
        Json result = ToJson(stored.record, stored.file);
        result[DATE_TEXT] = DateText(stored.record.date);
        results.push_back(std::move(result));
    }
    Json exported { { "Trainings", Array(ByLevel(trainings)) }, { "User", profiles }, { "Diagram", results },
        { "unreadable", UnreadableArray(unreadable) } };
    if (patterns)
        exported["Patterns"] = Json::parse(Own::PatternFile::Encode(*patterns));
    return exported;
}

// Writes one header line and then one line for each record of the kind. Columns and ExportJson
// name the values alike, so each cell is found by its column name. With no records the table is
// the header alone.
std::string RecordsTool::ExportCsv(Kind kind) const
{
    std::vector<std::string> columns;
    switch (kind) {
    case Kind::Trainings:
        columns = Columns(Training::Members(), {});
        break;
    case Kind::User:
        columns = Columns(User::Members(), { INSTALL_DAY_TEXT, LAST_SESSION_TEXT });
        break;
    case Kind::Diagram:
        columns = Columns(Diagram::Members(), { DATE_TEXT });
        break;
    }
    std::string csv;
    for (std::size_t i = 0; i < columns.size(); ++i)
        csv += (i ? "," : "") + CsvText(columns[i]);
    csv += "\n";
    // The whole backup is built even for one kind, which gives the table the same order and the
    // same added texts as the JSON.
    Json exported = ExportJson();
    for (const auto& record : exported[KindName(kind)]) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // A key the record lacks still gets an empty field, so the later values stay under
            // their own headings.
            auto value = record.find(columns[i]);
            csv += (i ? "," : "") + (value == record.end() ? std::string() : CsvCell(*value));
        }
        csv += "\n";
    }
    return csv;
}

// Describes the options to a parser of its own with throwaway variables, because only the help
// text is wanted and nothing is parsed.
std::string RecordsTool::Usage()
{
    Cli::Parser parser("kelvara-records", "kelvara-records COMMAND [options]", Wording());
    Options options;
    std::optional<std::string> kind;
    std::vector<std::string> words;
    Describe(parser, options, kind, words);
    return parser.Help();
}

// Settles wrong usage, help and version first, so none of these touches a data directory.
int RecordsTool::Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Cli::Parser parser("kelvara-records", "kelvara-records COMMAND [options]", Wording());
    auto parsed = Parse(parser, arguments);
    if (!parsed) {
        err << parser.ErrorLine(parsed.GetError().message);
        return 2;
    }
    const Options& options = *parsed;
    if (options.help) {
        out << Usage();
        return 0;
    }
    if (options.version) {
        out << "kelvara-records " << KELVARA_VERSION << "\n";
        return 0;
    }
    std::filesystem::path data = options.dataDirectory.empty() ? Engine::Device::DataDirectory() : std::filesystem::path(options.dataDirectory);
    // Branches off before the directory check, because import may create a missing directory,
    // while the other commands exit with 1 for one.
    if (options.command == "import")
        return Import(options, data, out, err);
    int status = 0;
    if (auto usable = CheckDataDirectory(data, status); !usable) {
        err << "kelvara-records: " << usable.GetError().message << "\n";
        return status;
    }
    if (options.command == "add-result") {
        // Stays in scope until the return, so the lock covers the whole of AddResult.
        auto lock = Lock(data, "adding a result", err, status);
        if (!lock)
            return status;
        auto added = AddResult(data, options);
        if (!added) {
            err << "kelvara-records: " << added.GetError().message << "\n";
            return 2;
        }
        // FloatValue keeps the message to the short form, so 30.1 is shown as 30.1 and not with
        // the digits of the nearest double.
        out << "kelvara-records: wrote a result of " << FloatValue(added->value).dump() << " s, \"" << added->name << "\", "
            << DateText(added->date) << ", to Save/Diagram/" << added->fileName << RecordFile::EXTENSION << "\n";
        return 0;
    }
    RecordsTool tool = Read(data);

    if (options.command == "dump") {
        out << tool.Dump().dump(2) << "\n";
        return 0;
    }
    if (options.command == "check") {
        for (const auto& file : tool.unreadable)
            out << "unreadable: " << file.file << ": " << file.error << "\n";
        for (const auto& file : tool.setAside)
            out << "set aside earlier: " << file << "\n";
        // Readable and unreadable entries are separate lists, so the total is their sum: 5 records
        // read and 1 failed print "6 record files, 1 unreadable", and the status is 1. Set-aside
        // files do not affect it.
        std::size_t total = tool.trainings.size() + tool.users.size() + tool.diagrams.size() + tool.unreadable.size();
        out << Count(total, "record file") << ", " << tool.unreadable.size() << " unreadable\n";
        return tool.unreadable.empty() ? 0 : 1;
    }

    std::string text = options.format == "csv" ? tool.ExportCsv(*options.kind) : tool.ExportJson().dump(2) + "\n";
    // These notes go to the error stream, so that standard output holds nothing but the export
    // when no file is named. Leaving files out does not change the exit status; check is the
    // command that fails for them.
    for (const auto& file : tool.unreadable)
        err << "kelvara-records: left out the unreadable " << file.file << ": " << file.error << "\n";
    if (options.out.empty()) {
        out << text;
        return 0;
    }
    if (auto written = Engine::AtomicFile::Write(options.out, text); !written) {
        err << "kelvara-records: " << written.GetError().message << "\n";
        return 2;
    }
    // Printed only when the export went to a file; on standard output this line would become part
    // of the JSON or the table.
    out << "kelvara-records: wrote " << Count(RecordCount(tool, options.kind), "record") << " to " << options.out << "\n";
    return 0;
}

}
