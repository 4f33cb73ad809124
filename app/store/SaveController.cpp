#include "app/store/SaveController.h"

#include "app/core/TrainingData.h"
#include "app/store/RecordFile.h"
#include "app/store/RecordWriter.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <system_error>

namespace Controller::Save {

namespace {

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
    if (!ApplicationPath.IsSet())
        SetUpFolders();
    if (!AllTrainings.IsSet())
        AllTrainings.Set(Engine::Resources::LoadAll<Model::TrainingData>("Trainings"));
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

std::filesystem::path SaveController::PathOf(const Serialize& f, const std::string& folder)
{
    return std::filesystem::path(*ApplicationPath) / folder / (f.fileName + std::string(RecordFile::EXTENSION));
}

void SaveController::SaveFile(const Serialize& f, const std::string& folder)
{
    auto file = PathOf(f, folder);
    if (!Serialize::IsPlainFileName(f.fileName)) {
        Engine::Log::Error("cannot write a record into " + folder + ": its file name \"" + f.fileName + "\" is not a plain file name");
        return;
    }
    auto bytes = f.Encode();
    if (!bytes) {
        Engine::Log::Error("cannot write " + file.string() + ": " + bytes.GetError().message);
        return;
    }
    RecordWriter::Write(&f, std::move(file), std::move(*bytes));
}

void SaveController::DeleteFile(const Serialize& f, const std::string& folder)
{
    if (!Serialize::IsPlainFileName(f.fileName))
        return;
    RecordWriter::Remove(PathOf(f, folder));
}

void SaveController::ReadFolder(const std::string& folder, const FileReader& read)
{
    std::filesystem::path directory = std::filesystem::path(*ApplicationPath) / folder;
    CreateFolder(directory);
    RecordFile::RemoveStaleTemporaries(directory);
    auto files = RecordFile::List(directory);
    if (!files) {
        Engine::Log::Error(files.GetError().message);
        return;
    }
    for (const auto& file : *files) {
        auto bytes = RecordFile::Read(file);
        auto stored = bytes ? read(file, *bytes) : Engine::Result<void>(bytes.GetError());
        if (stored)
            continue;
        auto setAside = RecordFile::SetAside(file);
        if (setAside) {
            Engine::Log::Warning("skipped the unreadable record file " + file.string() + " (" + stored.GetError().message
                + "); it is kept as " + setAside->filename().string());
        } else {
            Engine::Log::Warning("skipped the unreadable record file " + file.string() + " (" + stored.GetError().message
                + "); " + setAside.GetError().message);
        }
    }
}

void SaveController::AdoptFileName(Serialize& record, const std::filesystem::path& file)
{
    if (record.fileName.empty())
        record.fileName = file.stem().string();
}

void SaveController::ResetForTests()
{
    Engine::ThreadPool::Shared().WaitIdle();
    ApplicationPath.Reset();
    Trainings.Reset();
    User.Reset();
    Diagram.Reset();
    AllTrainings.Reset();
}

}
