#pragma once

namespace Engine {

// Lets a header declare `static void Describe(Fields<T>& f);` without the field machinery (and
// the JSON library) it needs only where the description is written.
template<typename T>
class Fields;

// How a field of type F is read, written and copied (engine/scene/Fields.h). Declared here so that
// a header may specialise it for its own type, with the bodies in its .cpp.
template<typename F, typename = void>
struct FieldCodec;

}
