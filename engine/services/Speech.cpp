#include "engine/services/Speech.h"

#include "engine/scene/Time.h"

#include <algorithm>

namespace Engine {

namespace {

bool enabled = false;
std::string language = "en";
std::unique_ptr<SpeechVoice> voice;
std::vector<Speech::Utterance> recorded;
std::string pending;
// A day of a script speaks a few hundred lines; the bound only keeps a runaway loop finite.
constexpr std::size_t MAX_RECORDED = 100000;

}

void Speech::SetEnabled(bool value)
{
    // Turned off, the voice stops what it is saying: an empty utterance replaces it.
    if (enabled && !value && voice)
        voice->Say({}, language);
    enabled = value;
}
bool Speech::Enabled() { return enabled; }
void Speech::SetLanguage(std::string value) { language = std::move(value); }
const std::string& Speech::Language() { return language; }
void Speech::SetVoice(std::unique_ptr<SpeechVoice> value) { voice = std::move(value); }

void Speech::Say(std::string_view text)
{
    if (!enabled || text.empty())
        return;
    if (recorded.size() < MAX_RECORDED)
        recorded.push_back({ std::string(text), Time::time });
    if (!pending.empty())
        pending += ". ";
    pending += text;
}

const std::string& Speech::Pending() { return pending; }

void Speech::EndFrame()
{
    if (pending.empty())
        return;
    if (voice && enabled)
        voice->Say(pending, language);
    pending.clear();
}

const std::vector<Speech::Utterance>& Speech::Recorded() { return recorded; }
void Speech::ClearRecorded() { recorded.clear(); }

void Speech::ForgetFirst(std::size_t count)
{
    recorded.erase(recorded.begin(), recorded.begin() + std::ptrdiff_t(std::min(count, recorded.size())));
}

}
