#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Engine {

class AudioClip;

// Plays clips at its volume (0..1). One-shots overlap: a new one never cuts off another.
class AudioSource : public Component {
public:
    float volume = 1;

    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);

    static void Describe(Fields<AudioSource>& f);
};

}
