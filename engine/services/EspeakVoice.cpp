#include "engine/services/EspeakVoice.h"

#include "engine/assets/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/ThreadName.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace Engine {

namespace {

// The library's callback has no user pointer of its own; there is one voice at a time.
std::atomic<EspeakVoice*> current { nullptr };
std::atomic<bool> cutOff { false };

// espeak-ng does not start again once terminated in a process (it hangs): it starts once, with
// the first voice's data and output, and stays until the process ends.
std::mutex startMutex;
std::optional<bool> started;
int sampleRate = 0;

}

EspeakVoice::EspeakVoice()
    : EspeakVoice(Options {})
{
}

EspeakVoice::EspeakVoice(Options chosen)
    : options(std::move(chosen))
{
    current = this;
    worker = std::thread([this] { Run(); });
}

EspeakVoice::~EspeakVoice()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        cutOff = true;
    }
    changed.notify_all();
    worker.join();
    current = nullptr;
}

void EspeakVoice::Say(const std::string& text, const std::string& language)
{
    {
        std::lock_guard lock(mutex);
        if (failed)
            return;
        pending = Request { text, language };
        // The utterance being synthesised, if any, ends at its next block of samples.
        cutOff = true;
    }
    changed.notify_all();
    // And the one being played stops now, not when the next is ready.
    if (!options.said)
        AudioOutput::PlaySpeech({}, 0);
}

void EspeakVoice::WaitIdle()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return (!pending && !busy) || stopping; });
}

bool EspeakVoice::Available() const
{
    std::lock_guard lock(mutex);
    return !failed;
}

void EspeakVoice::Run()
{
    SetThreadName("speech");
    bool running = false;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return pending || stopping; });
            if (stopping)
                break;
            request = std::move(*pending);
            pending.reset();
            busy = true;
            cutOff = false;
        }
        if (!running && !failed) {
            running = Start();
            if (!running) {
                std::lock_guard lock(mutex);
                failed = true;
            }
        }
        if (running)
            Speak(request);
        {
            std::lock_guard lock(mutex);
            busy = false;
        }
        changed.notify_all();
    }
}

bool EspeakVoice::LibraryStarted()
{
    std::lock_guard lock(startMutex);
    return started.value_or(false);
}

bool EspeakVoice::Start()
{
    std::lock_guard lock(startMutex);
    if (started)
        return *started;
    std::string path = options.dataPath ? options.dataPath->string() : std::string();
    // The samples come back here, to be played by the window's own sound device: the library's
    // playback would open the device a second time (and print its failures on stderr).
    // Without DONT_EXIT the library ends the process when its data is missing.
    sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, path.empty() ? nullptr : path.c_str(), espeakINITIALIZE_DONT_EXIT);
    started = sampleRate > 0;
    if (!*started) {
        Log::Warning("speech: espeak-ng could not start (no voice data?); the interface stays silent");
        return false;
    }
    espeak_SetSynthCallback([](short* samples, int count, espeak_EVENT* events) { return Retrieved(samples, count, events); });
    return true;
}

void EspeakVoice::Speak(const Request& request)
{
    // An empty text only stopped what was being said.
    if (request.text.empty())
        return;
    if (request.language != voiceLanguage) {
        if (espeak_SetVoiceByName(request.language.c_str()) != EE_OK)
            Log::Warning("speech: espeak-ng has no voice for '" + request.language + "'");
        voiceLanguage = request.language;
    }
    synthesised.clear();
    // The synchronous mode returns once the text is synthesised or cut.
    espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (cutOff || synthesised.empty())
        return;
    if (options.said) {
        options.said(std::move(synthesised), sampleRate);
        return;
    }
    MainThread::Post([samples = std::move(synthesised), rate = sampleRate]() mutable { AudioOutput::PlaySpeech(std::move(samples), rate); });
}

int EspeakVoice::Retrieved(short* samples, int count, void*)
{
    EspeakVoice* voice = current;
    if (voice && samples && count > 0) {
        voice->synthesised.insert(voice->synthesised.end(), samples, samples + count);
        if (voice->options.samples)
            voice->options.samples(std::span<const std::int16_t>(samples, std::size_t(count)));
    }
    // Non-zero stops the synthesis: a newer utterance is waiting.
    return cutOff ? 1 : 0;
}

}
