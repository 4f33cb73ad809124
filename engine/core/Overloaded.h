#pragma once

namespace Engine {

// Builds one visitor for std::visit out of several lambdas.
template<typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template<typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}
