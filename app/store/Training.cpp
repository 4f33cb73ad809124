/*
 * Builds the one member table through which StoredRecord both encodes and decodes a Training, so a
 * name or position changed here changes the stored form.
 */
#include "app/store/Training.h"

namespace Controller::Save {

const Nrbf::ClassMap<Training>& Training::Members()
{
    // Built at the first call, then shared.
    static const auto members = Nrbf::ClassMap<Training>(std::string(CLASS_NAME), std::string(LIBRARY_NAME))
                                    .Int32("level", &Training::level)
                                    .Boolean("isOpen", &Training::isOpen)
                                    .Boolean("isSelected", &Training::isSelected)
                                    .Boolean("isReached", &Training::isReached)
                                    .Inherit(Serialize::Members());
    return members;
}

}
