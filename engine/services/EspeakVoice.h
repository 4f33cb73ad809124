#pragma once

#include "engine/services/Speech.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

namespace Engine {

// The speech of the window: espeak-ng's library on a thread of its own ("speech"), so a frame
// never waits for synthesis. Only the latest utterance waits for the thread; a newer one cuts
// the one being said. The library is started at the first utterance; when it cannot start (no
// voice data) one log line says so and every utterance is dropped. espeak-ng keeps one state
// per process, started once by the first voice (with its data and output) and kept to the
// process's end: at most one voice may exist at a time.
class EspeakVoice : public SpeechVoice {
public:
    // Where the samples go: espeak-ng plays them on the sound device, or hands them to `samples`
    // (16-bit mono at the library's rate; tests count them). The hook runs on the speech thread.
    struct Options {
        std::optional<std::filesystem::path> dataPath;
        std::function<void(std::span<const std::int16_t>)> samples;
    };

    EspeakVoice();
    explicit EspeakVoice(Options options);
    ~EspeakVoice() override;

    void Say(const std::string& text, const std::string& language) override;

    // Blocks until the thread has taken every utterance and said it (or cut it off); for tests.
    void WaitIdle();
    // False once the library failed to start.
    bool Available() const;
    // Whether the library has started in this process: later voices share its data and output.
    static bool LibraryStarted();

private:
    struct Request {
        std::string text;
        std::string language;
    };

    void Run();
    bool Start();
    void Speak(const Request& request);
    static int Retrieved(short* samples, int count, void* events);

    Options options;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<Request> pending;
    bool busy = false;
    bool stopping = false;
    bool failed = false;
    std::string voiceLanguage;
    std::thread worker;
};

}
