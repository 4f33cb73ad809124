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
#include <vector>

namespace Engine {

// The speech of the window: espeak-ng's library on a thread of its own ("speech"), so a frame
// never waits for synthesis. Only the latest utterance waits for the thread; a newer one cuts
// the one being synthesised at its next block of samples and stops the one being played. A whole
// utterance goes to the frame thread's AudioOutput::PlaySpeech (the window's sound device), unless
// `said` takes it. The library is started at the first utterance; when it cannot start (no voice
// data) one log line says so and every utterance is dropped. espeak-ng keeps one state per
// process, started once by the first voice (with its data) and kept to the process's end: at
// most one voice may exist at a time.
class EspeakVoice : public SpeechVoice {
public:
    struct Options {
        std::optional<std::filesystem::path> dataPath;
        // Each block of 16-bit mono samples as it is synthesised, on the speech thread (tests).
        std::function<void(std::span<const std::int16_t>)> samples;
        // A whole utterance that was not cut, with its sample rate, on the speech thread; none
        // hands it to AudioOutput::PlaySpeech on the frame thread.
        std::function<void(std::vector<std::int16_t> samples, int rate)> said;
    };

    EspeakVoice();
    explicit EspeakVoice(Options options);
    ~EspeakVoice() override;

    // Frame thread: queues `text` in place of any utterance not yet started.
    void Say(const std::string& text, const std::string& language) override;

    // Blocks until the thread has taken every utterance and said it (or cut it off); for tests.
    void WaitIdle();
    // False once the library failed to start.
    bool Available() const;
    // Whether the library has started in this process: later voices share its data.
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
    // Speech thread only: the voice's language and the utterance being synthesised.
    std::string voiceLanguage;
    std::vector<std::int16_t> synthesised;
    std::thread worker;
};

}
