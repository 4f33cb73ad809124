#pragma once

#include "app/store/LazyStatic.h"
#include "app/store/Serialize.h"
#include "app/store/WriteFailure.h"
#include "engine/core/Event.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Model {
class TrainingData;
}

namespace Controller::Save {

// The file layer of the record store: where the record folders are, writing one record into its
// file on a background worker, and reading every record of one folder back. Set up on first use:
// the data directory is taken from the device, the folders are created, and the level catalogue
// is loaded.
class SaveController {
    // Declared first: the static fields below name them in their initializers.
    static void SetUp();

public:
    // The application's persistent data directory.
    static inline LazyStatic<std::string> ApplicationPath { &SetUp };
    // The record folders, relative to ApplicationPath: Save/Trainings, Save/User, Save/Diagram.
    static inline LazyStatic<std::string> Trainings { &SetUp };
    static inline LazyStatic<std::string> User { &SetUp };
    static inline LazyStatic<std::string> Diagram { &SetUp };
    // Every level asset under the resource path "Trainings", in the asset store's order (file
    // names). Never sorted and never reloaded. Tests may Set() a catalogue of their own before
    // the first use.
    static inline LazyStatic<std::vector<const Model::TrainingData*>> AllTrainings { &SetUp };
    // Loads the level catalogue from the content folder as AllTrainings gets it, without setting
    // up the record folders (tools that only read the levels).
    static std::vector<const Model::TrainingData*> LoadCatalogue();

    // Starts reading the level catalogue's files on the thread pool, for its load at the first
    // use of the class to take. The start calls it before the scene loads, so that the files are
    // read while the scene is built.
    static void ReadCatalogueAhead();

    // Queues a write of record `f` into `folder` (one of the three above), as the file named by
    // its fileName with ".data", replacing it. Returns at once. The record is encoded here, on the
    // calling thread, so the worker never reads a record that the frame thread is changing; the
    // file is replaced through Engine::AtomicFile under the record's ObjectLock (atomically, or in
    // place when the folder refuses new files). A failure is logged and raised as OnWriteFailed
    // on the frame thread, not reported to the caller; the content is written again with the
    // next save of any record until it is stored. A file that could not be read at start
    // (HeldFiles), or that is not a regular file, is not written: the refusal is logged once per
    // file.
    static void SaveFile(const Serialize& f, const std::string& folder);
    // Queues writes of `records` into `folder` so that each reaches its file only once the one
    // before it has reached its own: a process ended at any moment leaves the first few written
    // and the others as they were. A record that cannot be written (see SaveFile) is not, and
    // neither are the ones after it, so the order holds.
    static void SaveFilesInOrder(std::span<const Serialize* const> records, const std::string& folder);
    // Makes the writes that failed again, each with the newest content asked for its file.
    static void RetryFailedWrites();
    // Queues the deletion of record `f`'s file in `folder`; a missing file is no failure.
    static void DeleteFile(const Serialize& f, const std::string& folder);

    // One record per readable ".data" file in `folder`, in directory-listing order. A file whose
    // content cannot be decoded as a T is logged, renamed with RecordFile::SET_ASIDE_SUFFIX and
    // left out, so it is not read again and no later save overwrites it. A file that cannot be
    // opened or read at all is not damaged: it is logged, left out and kept as it is, and SaveFile
    // and DeleteFile leave it alone for the rest of the process (see HeldFiles). A missing folder
    // is created. The files are read and decoded on the calling thread and the thread pool's free
    // workers; the log lines, the renames and the order of the records are those of reading the
    // files one by one.
    template<typename T>
    static std::vector<T> Deserialize(const std::string& folder)
    {
        auto files = ListFolder(folder);
        std::vector<std::optional<T>> decoded(files.size());
        ReadFiles(files, [&](std::size_t index, std::span<const std::uint8_t> bytes) -> Engine::Result<void> {
            auto record = KELVARA_TRY(T::Decode(bytes));
            AdoptFileName(record, files[index]);
            decoded[index] = std::move(record);
            return {};
        });
        std::vector<T> records;
        records.reserve(files.size());
        for (auto& record : decoded) {
            if (record)
                records.push_back(std::move(*record));
        }
        return records;
    }

    // The files of `folder` that could not be opened or read when it was read; never written over
    // or deleted while the process runs.
    static std::vector<std::filesystem::path> HeldFiles(const std::string& folder);
    // Where the files of `folder` whose content could not be decoded were kept when it was read:
    // their new names with RecordFile::SET_ASIDE_SUFFIX (or their own names when the rename
    // failed).
    static std::vector<std::filesystem::path> SetAsideFiles(const std::string& folder);

    // Raised on the frame thread for every record write or deletion that failed, after its log
    // line. The shell tells the user; handlers must not save records.
    static inline Engine::Event<const WriteFailure&> OnWriteFailed;

    // The path of record `f`'s file in `folder`.
    static std::filesystem::path PathOf(const Serialize& f, const std::string& folder);

    // Waits for the queued writes, then forgets the folders and the catalogue, so that the next
    // use sets up again (with another data directory or content folder). Tests only.
    static void ResetForTests();

private:
    // Decodes the content of the file at `index`; called from several threads at once.
    using FileDecoder = std::function<Engine::Result<void>(std::size_t index, std::span<const std::uint8_t> bytes)>;

    static void SetUpFolders();
    // The checks and the encoding of a save: the file and content of `f`, or none (logged) when
    // it cannot be written.
    static std::optional<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> Prepare(const Serialize& f,
        const std::string& folder);
    // The record files of `folder` (created when missing) in listing order, after deleting the
    // temporary files that writes of ended processes left there. Entries with a record's name
    // that are no regular files (folders, FIFOs, devices, links to those) are logged, never
    // opened, and never written over.
    static std::vector<std::filesystem::path> ListFolder(const std::string& folder);
    // Reads and decodes `files` in parallel, then deals with the failures in order: a file that
    // could not be read is held, one that could not be decoded is set aside, each with a log line.
    static void ReadFiles(const std::vector<std::filesystem::path>& files, const FileDecoder& decode);
    // A stored record that left its file name out is named after the file it came from, so that
    // its next save replaces that file.
    static void AdoptFileName(Serialize& record, const std::filesystem::path& file);
};

}
