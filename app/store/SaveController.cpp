/*
 * Turns records into files and folders back into records, leaving the disk writes to RecordWriter.
 * A save passes through Prepare, which checks the name, asks IsHeld and encodes the record; a load
 * runs ListFolder and then ReadFiles, as Deserialize calls them. The two directions meet in the
 * file sets below: what a load finds unreadable or not regular, a later save or deletion refuses
 * to touch. So a folder has to be read before its files are saved, and both belong on the frame
 * thread, as the sets have no lock.
 */
#include "app/store/SaveController.h"

#include "app/core/TrainingData.h"
#include "app/store/RecordFile.h"
#include "app/store/RecordWriter.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <set>
#include <system_error>

namespace Controller::Save {

namespace {

// The resource path of the level assets.
constexpr std::string_view CATALOGUE = "Trainings";

// The record files that exist but could not be read at start (permission denied, an input/output
// error), the entries with a record's name that are no regular files, and those of them whose
// refused save has been logged. Frame thread only.
std::set<std::filesystem::path>& HeldSet()
{
    static std::set<std::filesystem::path> files;
    return files;
}

std::set<std::filesystem::path>& NotRegularSet()
{
    static std::set<std::filesystem::path> files;
    return files;
}

std::set<std::filesystem::path>& ReportedSet()
{
    static std::set<std::filesystem::path> files;
    return files;
}

// Where the files that could not be decoded were kept, in the order they were read.
std::vector<std::filesystem::path>& SetAsideList()
{
    static std::vector<std::filesystem::path> files;
    return files;
}

// Whether `file` is one that must be left as it is; the first refusal of each file is logged.
bool IsHeld(const std::filesystem::path& file, std::string_view action)
{
    bool held = HeldSet().contains(file);
    if (!held && !NotRegularSet().contains(file))
        return false;
    // insert().second is true only the first time a file is added, and writing and deleting share
    // the set: after a refused write is logged, a refused deletion of the same file stays silent.
    if (ReportedSet().insert(file).second) {
        Engine::Log::Warning("not " + std::string(action) + " " + file.string()
            + (held ? ": it could not be read when the records were loaded, and it is kept as it is"
                    : ": it is not a regular file, and it is left as it is"));
    }
    return true;
}

// A folder that already exists sets no error, so repeated calls are silent. A failure is only
// logged, and the caller carries on.
void CreateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        Engine::Log::Error("cannot create " + folder.string() + ": " + error.message());
}

}

void SaveController::SetUp()
{
    // ApplicationPath stands for all four path fields, which SetUpFolders fills together. The two
    // checks are separate so that a catalogue set beforehand is kept while the folders are still
    // made.
    if (!ApplicationPath.IsSet())
        SetUpFolders();
    if (!AllTrainings.IsSet())
        AllTrainings.Set(LoadCatalogue());
}

std::vector<const Model::TrainingData*> SaveController::LoadCatalogue()
{
    return Engine::Resources::LoadAll<Model::TrainingData>(CATALOGUE);
}

void SaveController::ReadCatalogueAhead()
{
    if (!AllTrainings.IsSet())
        Engine::Resources::ReadAhead(CATALOGUE);
}

void SaveController::SetUpFolders()
{
    std::filesystem::path root = Engine::Device::DataDirectory();
    ApplicationPath.Set(root.string());
    std::filesystem::path save = "Save";
    Trainings.Set((save / "Trainings").string());
    User.Set((save / "User").string());
    Diagram.Set((save / "Diagram").string());
    Engine::Log::Announce("APPLICATION_PATH: " + *ApplicationPath);

    // Every record folder is made when it is missing, also when "Save" itself already exists:
    // a folder that cannot be listed would otherwise lose every later read.
    CreateFolder(root / save);
    for (const std::string* folder : { &Trainings.Get(), &User.Get(), &Diagram.Get() })
        CreateFolder(root / *folder);
}

// With fileName "7" and folder "Save/Trainings" this gives Save/Trainings/7.data under
// ApplicationPath. The name is not checked here, and an absolute name would replace the whole path
// when joined, so callers that touch the disk check IsPlainFileName first.
std::filesystem::path SaveController::PathOf(const Serialize& f, const std::string& folder)
{
    return std::filesystem::path(*ApplicationPath) / folder / (f.fileName + std::string(RecordFile::EXTENSION));
}

std::optional<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> SaveController::Prepare(const Serialize& f,
    const std::string& folder)
{
    auto file = PathOf(f, folder);
    if (!Serialize::IsPlainFileName(f.fileName)) {
        Engine::Log::Error("cannot write a record into " + folder + ": its file name \"" + f.fileName + "\" is not a plain file name");
        return std::nullopt;
    }
    // Asked before encoding, so a refused record costs no encoding.
    if (IsHeld(file, "writing"))
        return std::nullopt;
    auto bytes = f.Encode();
    if (!bytes) {
        Engine::Log::Error("cannot write " + file.string() + ": " + bytes.GetError().message);
        return std::nullopt;
    }
    return std::pair { std::move(file), std::move(*bytes) };
}

void SaveController::SaveFile(const Serialize& f, const std::string& folder)
{
    auto prepared = Prepare(f, folder);
    if (prepared)
        RecordWriter::Write(&f, std::move(prepared->first), std::move(prepared->second));
}

void SaveController::SaveFilesInOrder(std::span<const Serialize* const> records, const std::string& folder)
{
    std::vector<RecordWriter::Change> changes;
    for (const Serialize* f : records) {
        auto prepared = Prepare(*f, folder);
        // Stopping, not skipping, keeps the order: if the second of three records is refused, the
        // first is still queued and the third is not even encoded.
        if (!prepared)
            break;
        changes.push_back(RecordWriter::Change { f, std::move(prepared->first), std::move(prepared->second) });
    }
    // The list may be empty here, when `records` is empty or its first record is refused.
    RecordWriter::WriteInOrder(std::move(changes));
}

void SaveController::RetryFailedWrites() { RecordWriter::RetryFailed(); }

void SaveController::DeleteFile(const Serialize& f, const std::string& folder)
{
    // Prepare refuses to write under such a name, so no save has made a file for it and there is
    // nothing to delete.
    if (!Serialize::IsPlainFileName(f.fileName))
        return;
    auto file = PathOf(f, folder);
    if (IsHeld(file, "deleting"))
        return;
    RecordWriter::Remove(std::move(file));
}

std::vector<std::filesystem::path> SaveController::ListFolder(const std::string& folder)
{
    std::filesystem::path directory = std::filesystem::path(*ApplicationPath) / folder;
    CreateFolder(directory);
    // Comes before the listing, so that leftovers are gone when the folder's entries are
    // collected.
    RecordFile::RemoveStaleTemporaries(directory);
    std::vector<std::filesystem::path> others;
    auto files = RecordFile::List(directory, &others);
    if (!files) {
        Engine::Log::Error(files.GetError().message);
        return {};
    }
    for (const auto& other : others) {
        // The set keeps its entries between loads, so reading the folder again does not repeat the
        // warning.
        if (!NotRegularSet().insert(other).second)
            continue;
        Engine::Log::Warning("skipped " + other.string() + ": it has the name of a record file but is not a regular file"
            + " (a folder, FIFO, device or a link to one or to nothing); it is left as it is and not written over");
    }
    // `*files` refers into the result object, so without the move the whole list would be copied.
    return std::move(*files);
}

void SaveController::ReadFiles(const std::vector<std::filesystem::path>& files, const FileDecoder& decode)
{
    struct Outcome {
        // Set when the file could not be read at all; the file may be fine.
        std::optional<Engine::Error> unreachable;
        // Set when the content could not be decoded.
        std::optional<Engine::Error> damaged;
    };
    // Sized up front so that each job writes only the slot of its own index; the slots never move
    // and need no lock.
    std::vector<Outcome> outcomes(files.size());
    Engine::ThreadPool::Shared().ForEach(files.size(), [&](std::size_t index) {
        auto bytes = RecordFile::Read(files[index]);
        if (!bytes) {
            outcomes[index].unreachable = bytes.ReleaseError();
            return;
        }
        // A size that fails the check skips decoding and counts as damaged, just like a failed
        // decode.
        auto stored = RecordFile::CheckSize(files[index], *bytes);
        if (stored)
            stored = decode(index, *bytes);
        if (!stored)
            outcomes[index].damaged = stored.ReleaseError();
    });

    // Runs after the parallel part, on the calling thread, because it changes the shared sets and
    // the set-aside list; going by index keeps the log lines in listing order.
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& file = files[index];
        const Outcome& outcome = outcomes[index];
        if (outcome.unreachable) {
            // The file may be fine and only out of reach for now: it is neither set aside nor
            // written over while the process runs.
            HeldSet().insert(file);
            Engine::Log::Error("skipped the record file " + file.string() + " (" + outcome.unreachable->message
                + "); it is left as it is and not written over");
            continue;
        }
        if (!outcome.damaged)
            continue;
        auto setAside = RecordFile::SetAside(file);
        SetAsideList().push_back(setAside ? *setAside : file);
        if (setAside) {
            Engine::Log::Warning("skipped the unreadable record file " + file.string() + " (" + outcome.damaged->message
                + "); it is kept as " + setAside->filename().string());
        } else {
            Engine::Log::Warning("skipped the unreadable record file " + file.string() + " (" + outcome.damaged->message
                + "); " + setAside.GetError().message);
        }
    }
}

std::vector<std::filesystem::path> SaveController::HeldFiles(const std::string& folder)
{
    std::filesystem::path directory = std::filesystem::path(*ApplicationPath) / folder;
    std::vector<std::filesystem::path> files;
    for (const auto& file : HeldSet()) {
        // Paths are compared as text, element by element, without asking the disk. `folder` must
        // be spelled as one of the folder fields: "Save/User/" ends in an empty element and would
        // match nothing.
        if (file.parent_path() == directory)
            files.push_back(file);
    }
    return files;
}

std::vector<std::filesystem::path> SaveController::SetAsideFiles(const std::string& folder)
{
    std::filesystem::path directory = std::filesystem::path(*ApplicationPath) / folder;
    std::vector<std::filesystem::path> files;
    for (const auto& file : SetAsideList()) {
        if (file.parent_path() == directory)
            files.push_back(file);
    }
    return files;
}

void SaveController::AdoptFileName(Serialize& record, const std::filesystem::path& file)
{
    // "7.data" gives "7", to which PathOf adds the extension again. A name stored in the record
    // wins, even if the file is called something else.
    if (record.fileName.empty())
        record.fileName = file.stem().string();
}

void SaveController::ResetForTests()
{
    // Must come first: ForgetFailedForTests may only run while no write does, and a job still
    // running could fail after the reset and leave its request behind.
    Engine::ThreadPool::Shared().WaitIdle();
    ApplicationPath.Reset();
    Trainings.Reset();
    User.Reset();
    Diagram.Reset();
    AllTrainings.Reset();
    RecordWriter::ForgetFailedForTests();
    HeldSet().clear();
    NotRegularSet().clear();
    ReportedSet().clear();
    SetAsideList().clear();
}

}
