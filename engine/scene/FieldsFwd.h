#pragma once

namespace Engine {

// Lets a header declare `static void Describe(Fields<T>& f);` without the field machinery (and
// the JSON library) it needs only where the description is written.
template<typename T>
class Fields;

}
