#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What says an utterance aloud. The window's is EspeakVoice; headless runs and tests have none
// and keep only the record of Speech.
class SpeechVoice {
public:
    virtual ~SpeechVoice() = default;
    // Starts saying `text` in `language` ("en", "ru"), cutting off what it is saying; an empty
    // text only stops it. Returns at once: synthesis runs elsewhere.
    virtual void Say(const std::string& text, const std::string& language) = 0;
};

// The self-voicing of the interface: off until enabled. What a frame says goes to the voice at
// the frame's end, its utterances joined in the order said (a dialog's text, then the widget the
// focus went to), and replaces whatever the voice was saying: nothing waits in a queue. Every
// utterance is recorded, so that scripts and tests check what was said. Frame thread only.
class Speech {
public:
    struct Utterance {
        std::string text;
        double time;
    };

    // Turning it off silences the voice at once.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // The voice's language, as the interface shows its texts ("en" unless set).
    static void SetLanguage(std::string language);
    static const std::string& Language();
    // The voice to use from now on; none keeps the record only.
    static void SetVoice(std::unique_ptr<SpeechVoice> voice);

    // Says `text` when enabled; an empty text says nothing.
    static void Say(std::string_view text);
    // What this frame has said so far, joined.
    static const std::string& Pending();
    // Hands the frame's speech to the voice; called by the frame loop.
    static void EndFrame();

    static const std::vector<Utterance>& Recorded();
    static void ClearRecorded();
    // Drops the oldest `count` utterances of the record (all when there are fewer).
    static void ForgetFirst(std::size_t count);
};

}
