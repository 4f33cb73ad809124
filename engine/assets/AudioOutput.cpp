/*
 * Keeps a process-wide log of one-shots and hands them, and speech samples, to whichever players
 * are set; without a player a one-shot is still logged, while speech is dropped.
 */
#include "engine/assets/AudioOutput.h"

#include "engine/assets/AudioClip.h"
#include "engine/scene/Time.h"

namespace Engine {

namespace {

AudioOutput::Player player;
AudioOutput::SpeechPlayer speechPlayer;
std::vector<AudioOutput::Play> recorded;
constexpr std::size_t MAX_RECORDED = 100000;

}

void AudioOutput::SetPlayer(Player newPlayer) { player = std::move(newPlayer); }

void AudioOutput::PlayOneShot(const AudioClip& clip, float volume)
{
    // Once the log is full, later one-shots still play but go unrecorded until ClearRecorded
    // empties it.
    if (recorded.size() < MAX_RECORDED)
        recorded.push_back({ clip.Path(), volume, Time::time });
    if (player)
        player(clip, volume);
}

const std::vector<AudioOutput::Play>& AudioOutput::Recorded() { return recorded; }
void AudioOutput::ClearRecorded() { recorded.clear(); }

void AudioOutput::SetSpeechPlayer(SpeechPlayer newPlayer) { speechPlayer = std::move(newPlayer); }

void AudioOutput::PlaySpeech(std::vector<std::int16_t> samples, int rate)
{
    if (speechPlayer)
        speechPlayer(std::move(samples), rate);
}

}
