/*
 * Turns a source's volume and a per-call scale into one loudness for AudioOutput, so 0.8 scaled by
 * 2 plays at 1, not 1.6.
 */
#include "engine/assets/AudioSource.h"

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioOutput.h"
#include "engine/scene/Fields.h"

#include <algorithm>

namespace Engine {

void AudioSource::Describe(Fields<AudioSource>& f) { f.Field("volume", &AudioSource::volume); }

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale)
{
    if (!clip || !enabled)
        return;
    AudioOutput::PlayOneShot(*clip, std::clamp(volume * volumeScale, 0.0f, 1.0f));
}

}
